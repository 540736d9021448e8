/*
 * Checks, byte for byte, the Nim text that the emitter writes for Clojure-like forms, and the
 * errors it raises for forms it rejects. The table tests read a source text into forms, emit them
 * into a fresh Output at a given indent and compare the result with a literal, so even odd-looking
 * runs of spaces are part of the contract. Values that have no source text are built in an arena
 * by the Built fixture and go through the same helpers. Error tests compare messages, and some
 * also compare the offset the error carries. The remaining tests cover the low-level writers,
 * which work in raw buffers, and nesting at the reader's limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "emitter/literals.hpp"
#include "emitter/reference/forms.hpp"
#include "emitter/reference/module.hpp"
#include "fixtures.hpp"
#include "printers.hpp"
#include "reader/reader.hpp"
#include "support.hpp"
#include "text/printer.hpp"

namespace pellux {
namespace {

using test_support::buildMap;

// The texts of the emission rules, each written into a buffer of its own.
std::string exprText(const CljVal& value, int indent) {
  Output out;
  emitExpr(out, value, indent);
  return std::string(out.text());
}

// Takes bare items instead of a list value, so there is no form to take a position from; noOffset
// is passed in its place.
std::string specialFormText(std::span<const CljVal> items, int indent) {
  Output out;
  emitSpecialForm(out, items, indent, noOffset);
  return std::string(out.text());
}

std::string blockText(std::span<const CljVal> body, int indent) {
  Output out;
  emitBlock(out, body, indent);
  return std::string(out.text());
}

// The one form of a source text.
struct OneForm {
  // Holds the whole read result, because form() hands out a reference into it. Keep the OneForm in
  // a named variable for as long as the form is in use.
  ReadResult read;
  // at() checks the index, so a source that yields no form ends in an exception instead of a read
  // past the end.
  const CljVal& form() const { return read.forms.at(0); }
};

// Uses EXPECT and not ASSERT, since a fatal gtest assertion can only stand in a function that
// returns void. A wrong number of forms is therefore reported and the test carries on with the
// first one, if there is one.
OneForm readOne(std::string_view source) {
  OneForm one{readAll(source)};
  EXPECT_EQ(one.read.forms.size(), 1u) << source;
  return one;
}

std::string emitSource(std::string_view source, int indent) {
  const OneForm one = readOne(source);
  return exprText(one.form(), indent);
}

// The message of the EmitterError that `emit` raises, or a note that it
// raised none.
template <typename Emit>
std::string emitterMessage(Emit emit) {
  // The outcome is compared by kind, so an exception of another type gives the same note as no
  // exception at all. Neither can then match an expected emitter message by accident.
  const test_support::Outcome ended = test_support::outcomeOf(emit);
  return ended.kind == "EmitterError" ? ended.message : "(no EmitterError)";
}

// One row of a table: the source, the indent level it is emitted at, and the exact text expected.
// The views point at string literals, so rows own nothing.
struct EmitCase {
  std::string_view source;
  int indent;
  std::string_view text;
};

void expectEmits(std::initializer_list<EmitCase> cases) {
  for (const EmitCase& row : cases) {
    // The rows share one EXPECT line, so the trace is what tells which source and indent a failure
    // belongs to.
    SCOPED_TRACE(testing::Message() << row.source << " at indent " << row.indent);
    EXPECT_EQ(emitSource(row.source, row.indent), row.text);
  }
}

// Values the reader cannot produce: maps, odd floats, control bytes, names
// with whitespace in them.
class Built : public testing::Test {
 protected:
  // The name goes straight to the arena without passing the reader, which is how a symbol can be
  // empty or hold spaces and line feeds.
  CljVal sym(std::string_view name) { return cljSymbol(arena_, name); }
  CljVal str(std::string_view text) { return cljString(arena_, text); }
  CljVal list(std::initializer_list<CljVal> items) { return cljList(arena_, std::span(items.begin(), items.size())); }
  CljVal vec(std::initializer_list<CljVal> items) { return cljVector(arena_, std::span(items.begin(), items.size())); }
  CljVal map(std::initializer_list<CljPair> pairs) { return buildMap(arena_, std::span(pairs.begin(), pairs.size())); }
  CljVal oneEntryMap() { return map({{cljKeyword(arena_, "a"), cljInt(1)}}); }

  // gtest builds a new fixture object for each TEST_F, so a test starts with its own arena, and
  // values made by the helpers can be used until that test ends.
  CljArena arena_;
};

// A module: the header, then each line followed by a line feed.
std::string moduleOf(std::initializer_list<std::string_view> lines) {
  // An empty line in the list becomes a blank line: {"", "a"} gives the header followed by
  // "\na\n".
  std::string text = fixtures::moduleHeader();
  for (std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

// Mangling works byte by byte. "->" becomes "_" for the dash plus "_GT" for the angle bracket,
// hence "__GT". Letters, digits, underscores and non-ASCII bytes pass through, so a leading digit
// stays as it is. Different names may give the same result: "a-b", "a.b" and "a_b" all become
// "a_b".
TEST(MangleName, Table) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"my-var", "my_var"},
      {"empty?", "empty_Q"},
      {"swap!", "swap_B"},
      {"a*b", "a_STARb"},
      {"a+b", "a_PLUSb"},
      {"a/b", "a_DIVb"},
      {"not=", "not_EQ"},
      {"->", "__GT"},
      {"<=", "_LT_EQ"},
      {"x'", "x_QUOTE"},
      {"user.name", "user_name"},
      {"a_b", "a_b"},
      {"2x", "2x"},
      {"", ""},
      {"a-b", "a_b"},
      {"a.b", "a_b"},
      {"-", "_"},
      {"+", "_PLUS"},
      {"#a%b&", "_HASHa_PCTb_AMP"},
      {"caf\xC3\xA9-\xE2\x9C\x93", "caf\xC3\xA9_\xE2\x9C\x93"},
      // One pass: replacements are not rewritten again.
      {"-?!*+/=><.'", "__Q_B_STAR_PLUS_DIV_EQ_GT_LT__QUOTE"},
      {"_Q?", "_Q_Q"},
  };
  for (const auto& [name, mangled] : cases) {
    // Starting from a non-empty string shows that mangleName appends to its output and leaves what
    // is already there alone.
    std::string out = "x=";
    mangleName(out, name);
    EXPECT_EQ(out, "x=" + std::string(mangled)) << name;
  }
}

// The writers may store past the end of their text, but never past the room
// they are given; the bytes after it must stay as they were.
TEST(LiteralWriters, StayInsideTheirRoom) {
  // The row with control bytes gives its length explicitly, because a view made from a plain
  // literal would stop at the first NUL. The run of quotes and the row of punctuation make the
  // output much longer than the input.
  const std::string_view texts[] = {
      "",
      "a",
      "'",
      "''''''''''''''''",
      "-?!*+/=><.'",
      std::string_view("\x00\x01\x1F\x7F\x00", 5),
      "\"\\\n\r\t",
      "plain-name-with-no-long-replacement",
  };
  // Only the 16 bytes after the room are watched, so a store that lands further out would not be
  // noticed by the comparison.
  constexpr std::size_t guard = 16;
  for (const std::string_view text : texts) {
    // Runs one writer on a room of exactly `most` bytes plus the guard. Two things must hold: the
    // text up to the returned end pointer is the expected one, and the guard still holds its '#'
    // filler. Stores between the end pointer and the end of the room are allowed and not looked
    // at.
    const auto check = [&](std::size_t most, auto write, const std::string& expected) {
      std::vector<char> room(most + guard, '#');
      char* const end = write(room.data(), text);
      EXPECT_EQ(std::string(room.data(), end), expected) << text;
      EXPECT_EQ(std::string(room.data() + most, guard), std::string(guard, '#')) << text;
    };
    // The expected text comes from the appending function, so this also holds the string version
    // and the raw buffer version to the same output.
    std::string mangled;
    mangleName(mangled, text);
    check(mangledMost(text.size()), writeMangled, mangled);
    // A carriage return can be written in two ways, and both must fit the one bound given by
    // stringLiteralMost.
    for (const CarriageReturn carriageReturn : {CarriageReturn::asLetter, CarriageReturn::asCode}) {
      std::string literal;
      appendStringLiteral(literal, text, carriageReturn);
      // Binds the carriage return mode, so that the writer takes the two arguments that `check`
      // passes, as writeMangled does.
      const auto write = [carriageReturn](char* at, std::string_view text) {
        return writeStringLiteral(at, text, carriageReturn);
      };
      check(stringLiteralMost(text.size()), write, literal);
    }
  }
}

// An indent level is two spaces, and each nested expression writes its own indentation. At level 1
// the vector [1 2] is "  @[" followed by "  1", ", " and "  2", which gives "  @[  1,   2]". Whole
// floats keep a ".0" so that they still read as floats, and large or tiny ones switch to an
// exponent without zero padding, as in 1e+17 and -2.5e-8.
TEST(EmitExpr, Table) {
  expectEmits({
      {"nil", 0, "nil"},
      {"nil", 1, "  nil"},
      {"true", 2, "    true"},
      {"false", 0, "false"},
      {"-5", 0, "-5"},
      {"2.5", 0, "2.5"},
      {"100000000000000000000.0", 0, "1e+20"},
      {"3.0", 1, "  3.0"},
      {"\"hi\"", 0, "\"hi\""},
      {"\"a\\\"b\"", 0, "\"a\\\"b\""},
      {"\"\\\\n\"", 0, "\"\\\\n\""},
      {"\"a\\nb\"", 0, "\"a\\nb\""},
      {":k", 0, "cljKeyword(\"k\")"},
      {"my-var", 1, "  my_var"},
      {"empty?", 0, "empty_Q"},
      {"()", 1, "  cljList(@[])"},
      {"[]", 0, "@[]"},
      {"[1 2 3]", 0, "@[1, 2, 3]"},
      {"[1 2 3]", 1, "  @[  1,   2,   3]"},
      {"[[1] 2]", 1, "  @[  @[  1],   2]"},
      {"[\"a\" :b]", 0, "@[\"a\", cljKeyword(\"b\")]"},
      // Edge cases.
      {"2.5", 1, "  2.5"},
      {"\"x\"", 1, "  \"x\""},
      {"[1 2]", 1, "  @[  1,   2]"},
      {"[]", 2, "    @[]"},
      {"\"\"", 0, "\"\""},
      {"\"\\\\\\\"\"", 0, "\"\\\\\\\"\""},
      {"\"\\r\\t\"", 0, "\"\\r\\t\""},
      {"\"caf\xC3\xA9\"", 0, "\"caf\xC3\xA9\""},
      {"100000000000000000.0", 0, "1e+17"},
      {"-0.000000025", 0, "-2.5e-8"},
      {":", 0, "cljKeyword(\"\")"},
      {"[(f 1) ()]", 1, "  @[  f(  1),   cljList(@[])]"},
  });
}

// Negative zero keeps its sign while a NaN loses it. An escape has exactly two hex digits, so a
// following letter that is itself a hex digit, as in "\x0Cb", is not taken into it. Bytes from
// 0x80 up are copied as they are, even when they are not valid UTF-8.
TEST_F(Built, EmitExprOfBuiltValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    CljVal value;
    int indent;
    std::string_view text;
  } cases[] = {
      {cljFloat(1.5e300), 0, "1.5e+300"},
      {cljFloat(5e-324), 0, "5e-324"},
      {cljFloat(-0.0), 0, "-0.0"},
      {cljInt(std::numeric_limits<std::int64_t>::min()), 0, "-9223372036854775808"},
      // Nim spells the non-finite floats as constants.
      {cljFloat(inf), 1, "  Inf"},
      {cljFloat(-inf), 0, "NegInf"},
      {cljFloat(nan), 0, "NaN"},
      {cljFloat(-nan), 2, "    NaN"},
      {vec({cljFloat(inf), cljFloat(1.0)}), 0, "@[Inf, 1.0]"},
      // Control bytes other than LF, CR and TAB become \xHH escapes.
      {str(std::string_view("\x00\x01\x1F\x7F", 4)), 0, "\"\\x00\\x01\\x1F\\x7F\""},
      {str("a\fb\vc\x1B[0m"), 0, "\"a\\x0Cb\\x0Bc\\x1B[0m\""},
      {str("\t\r\n\"\\ \x80\xFF"), 0, "\"\\t\\r\\n\\\"\\\\ \x80\xFF\""},
      // Keywords and quoted symbols keep their names as written.
      {cljKeyword(arena_, "a-b?"), 0, "cljKeyword(\"a-b?\")"},
      {list({sym("quote"), sym("a b")}), 0, "cljSymbol(\"a b\")"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(exprText(row.value, row.indent), row.text) << printValue(row.value);
  }
}

// An operator form writes its own indentation and then its operands with theirs, so (+ 1 2) at
// level 1 is "  ", "  1", " + ", "  2". Parentheses go round the complete text of an operand that
// is itself an operator form, including its leading spaces. Names such as >=, ==, not= and mod are
// no operators here and become plain calls with a mangled name.
TEST(ListForms, Table) {
  expectEmits({
      {"(+ 1 2)", 0, "1 + 2"},
      {"(+ 1 2)", 1, "    1 +   2"},
      {"(+ 1 2 3)", 0, "1 + 2 + 3"},
      {"(- 10 3 2)", 0, "10 - 3 - 2"},
      {"(= a b)", 0, "a == b"},
      {"(= 1 2 3)", 0, "1 == 2 == 3"},
      {"(/ 10 4)", 0, "10 / 4"},
      {"(> (f x) 0)", 0, "f(x) > 0"},
      {"(println \"hi\")", 0, "echo \"hi\""},
      {"(println \"hi\")", 1, "  echo   \"hi\""},
      {"(println 1 2)", 0, "echo 1, 2"},
      {"(println (+ 1 2))", 1, "  echo     1 +   2"},
      {"(f)", 0, "f()"},
      {"(f 1 2)", 0, "f(1, 2)"},
      {"(f 1 2)", 1, "  f(  1,   2)"},
      {"(my-fn? x)", 0, "my_fn_Q(x)"},
      {"(>= a b)", 0, "_GT_EQ(a, b)"},
      {"(f (g 1) [2 3])", 0, "f(g(1), @[2, 3])"},
      {"(foo + 1)", 0, "foo(_PLUS, 1)"},
      // Edge cases.
      {"(< a b c)", 0, "a < b < c"},
      {"(* a b)", 0, "a * b"},
      {"(== a b)", 0, "_EQ_EQ(a, b)"},
      {"(not= a b)", 0, "not_EQ(a, b)"},
      {"(mod a 2)", 0, "mod(a, 2)"},
      {"(Println 1)", 0, "Println(1)"},
      {"(f)", 2, "    f()"},
      // An operand that is an operator form keeps the source's grouping.
      {"(* (+ 1 2) 3)", 0, "(1 + 2) * 3"},
      {"(* (+ 1 2) 3)", 1, "  (    1 +   2) *   3"},
      {"(- 10 (- 3 2))", 0, "10 - (3 - 2)"},
      {"(= (< a b) (> c d) e)", 0, "(a < b) == (c > d) == e"},
      {"(+ (* (- a b) c) 1)", 0, "((a - b) * c) + 1"},
      // Operands of any other kind are inserted unchanged.
      {"(+ (f 1) (do 2) '(+ 1 2))", 0, "f(1) + 2 + cljList(@[_PLUS, 1, 2])"},
      {"(f (+ 1 2))", 0, "f(1 + 2)"},
  });
}

// A def value is emitted at the level of the def, but a body goes one level deeper. For (defn add
// [a b] (+ a b)) at level 0 the body is at level 1, where the operator form and its first operand
// add two spaces each, so the line starts with four. Parameters and results are typed int
// throughout.
TEST(Definitions, Table) {
  expectEmits({
      {"(def x 5)", 0, "let x = 5"},
      {"(def x 5)", 1, "  let x =   5"},
      {"(def x (+ 1 2))", 0, "let x = 1 + 2"},
      {"(def my-var? (foo 1))", 0, "let my_var_Q = foo(1)"},
      {"(def v [1 2])", 0, "let v = @[1, 2]"},
      {"(def f (fn [x] (* x 2)))", 0, "let f = proc(x: int): int =\n    x *   2"},
      {"(defn add [a b] (+ a b))", 0, "proc add(a: int, b: int): int =\n    a +   b"},
      {"(defn add [a b] (+ a b))", 1, "  proc add(a: int, b: int): int =\n        a +     b"},
      {"(defn hello [] (println \"hi\"))", 0, "proc hello(): int =\n  echo   \"hi\""},
      {"(defn f [x] (println x) (* x 2))", 0, "proc f(x: int): int =\n  echo   x\n    x *   2"},
      {"(defn my-add! [a-b c?] (+ a-b c?))", 0, "proc my_add_B(a_b: int, c_Q: int): int =\n    a_b +   c_Q"},
      {"(defn f [] 1 2 3)", 0, "proc f(): int =\n  1\n  2\n  3"},
      {"(defn g [x] (defn h [y] y))", 0, "proc g(x: int): int =\n  proc h(y: int): int =\n    y"},
      {"(fn [x] (* x 2))", 0, "proc(x: int): int =\n    x *   2"},
      {"(fn [] 1)", 0, "proc(): int =\n  1"},
      {"(fn [a b] (println a) (+ a b))", 0, "proc(a: int, b: int): int =\n  echo   a\n    a +   b"},
      // Edge cases.
      {"(fn [x] x)", 1, "  proc(x: int): int =\n    x"},
      {"(defn f [] (f) (g))", 1, "  proc f(): int =\n    f()\n    g()"},
  });
}

// Binding values in a let are emitted at level 0 whatever the level of the let: at level 2, (+ x
// 2) is still "x + 2". Body forms are stripped and indented anew, and those before the last get
// "discard " unless they already start with "echo " or "discard ". A do keeps its forms as
// emitted, so (+ 1 2) at level 1 there keeps its four leading spaces. Quoting a lone symbol keeps
// its name, but the items of a quoted list or vector go through the ordinary rules and are
// mangled.
TEST(LetIfDoQuote, Table) {
  expectEmits({
      {"(let [x 1] x)", 0, "block:\n  let\n    x = 1\n  x"},
      {"(let [x 1] x)", 1, "  block:\n    let\n      x = 1\n    x"},
      {"(let [x 1 y (+ x 2)] (println y) (* x y))", 0,
       "block:\n  let\n    x = 1\n    y = x + 2\n  echo   y\n  x *   y"},
      {"(let [x 1] (foo x) (println x) x)", 0, "block:\n  let\n    x = 1\n  discard foo(  x)\n  echo   x\n  x"},
      {"(let [] 5)", 0, "block:\n  let\n  5"},
      {"(let [x 1] (let [y 2] (+ x y)))", 0, "block:\n  let\n    x = 1\n  block:\n    let\n      y = 2\n    x +     y"},
      {"(if true 1)", 0, "if true:\n    1"},
      {"(if (< a b) a b)", 0, "if a < b:\n    a\nelse:\n    b"},
      {"(if (< a b) a b)", 1, "  if     a <   b:\n        a\n  else:\n        b"},
      {"(if (= x 0) (println \"zero\"))", 0, "if x == 0:\n    echo   \"zero\""},
      {"(do)", 0, "discard"},
      {"(do)", 1, "  discard"},
      {"(do 1)", 0, "1"},
      {"(do (println 1) 2)", 0, "echo 1\n2"},
      {"(do (println 1) 2)", 1, "  echo   1\n  2"},
      {"(quote x)", 0, "cljSymbol(\"x\")"},
      {"(quote my-sym?)", 1, "  cljSymbol(\"my-sym?\")"},
      {"(quote (a b c))", 0, "cljList(@[a, b, c])"},
      {"(quote (+ 1 2))", 0, "cljList(@[_PLUS, 1, 2])"},
      {"(quote [a (b c)])", 0, "cljVector(@[a, b(c)])"},
      {"(quote [1 2])", 1, "  cljVector(@[  1,   2])"},
      {"(quote ())", 0, "cljList(@[])"},
      {"(quote 5)", 0, "5"},
      {"(quote \"s\")", 0, "\"s\""},
      // Edge cases.
      {"(let [x 1 y (+ x 2)] y)", 2, "    block:\n      let\n        x = 1\n        y = x + 2\n      y"},
      {"(let [f (fn [a] (* a 2))] (f 1))", 0, "block:\n  let\n    f = proc(a: int): int =\n    a *   2\n  f(  1)"},
      {"(let [x 1] (do) x)", 0, "block:\n  let\n    x = 1\n  discard discard\n  x"},
      {"(let [s \"a\"] (def z 1) s)", 0, "block:\n  let\n    s = \"a\"\n  discard let z =   1\n  s"},
      {"(let [x 1] (let [y 2] y) x)", 0,
       "block:\n  let\n    x = 1\n  discard block:\n    let\n      y = 2\n    y\n  x"},
      {"(let [x 1] (do (println x) 2) x)", 0, "block:\n  let\n    x = 1\n  echo   x\n  2\n  x"},
      // The stripped text of (+ echo 1) begins with "echo ".
      {"(let [x 1] (+ echo 1) x)", 0, "block:\n  let\n    x = 1\n  echo +   1\n  x"},
      {"(if c (+ 1 2))", 0, "if c:\n      1 +   2"},
      {"(if c (let [y 1] y) 0)", 0, "if c:\n    block:\n    let\n      y = 1\n    y\nelse:\n    0"},
      {"(do (+ 1 2) (println 3))", 1, "    1 +   2\n  echo   3"},
      {"(quote (quote x))", 0, "cljList(@[quote, x])"},
      {"'x", 0, "cljSymbol(\"x\")"},
      {"'(f 'y)", 0, "cljList(@[f, cljSymbol(\"y\")])"},
      {"'[]", 0, "cljVector(@[])"},
  });
}

// Stripping removes whitespace at both ends, and the prefix tests look at
// the stripped text, even where whitespace comes from a name.
TEST_F(Built, StrippedTextsDecideTheirPrefix) {
  // The trailing z keeps `first` from being the last body form, since only earlier forms are
  // subject to the discard rule. The empty binding vector leaves the "let" line with nothing under
  // it.
  const auto letBody = [&](CljVal first) { return list({sym("let"), vec({}), first, sym("z")}); };
  const struct {
    CljVal value;
    std::string_view text;
  } cases[] = {
      {letBody(sym("echo ")), "block:\n  let\n  discard echo\n  z"},
      {letBody(sym("echo x")), "block:\n  let\n  echo x\n  z"},
      {letBody(sym("echo      x")), "block:\n  let\n  echo      x\n  z"},
      {letBody(sym("discard\ty")), "block:\n  let\n  discard discard\ty\n  z"},
      {letBody(sym("discard y")), "block:\n  let\n  discard y\n  z"},
      {letBody(sym("disc")), "block:\n  let\n  discard disc\n  z"},
      {letBody(sym("")), "block:\n  let\n  discard \n  z"},
      {letBody(sym(" \n\t ")), "block:\n  let\n  discard \n  z"},
      {list({sym("let"), vec({}), sym(" last \n")}), "block:\n  let\n  last"},
      {list({sym("let"), vec({}), sym("")}), "block:\n  let\n  "},
      {list({sym("let"), vec({sym("x"), sym(" v\t")}), sym("x")}), "block:\n  let\n    x = v\n  x"},
      {list({sym("let"), vec({sym("x"), sym("\n")}), sym("x")}), "block:\n  let\n    x = \n  x"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(exprText(row.value, 0), row.text) << printValue(row.value);
  }

  // At the top level the last form is given "echo " and earlier ones "discard ", unless the
  // stripped text already has a prefix that lets it stand alone. The space counts: "echo " is
  // stripped to "echo", which no longer matches, so the last one becomes "echo echo". A text
  // starting with "block:" is left alone here, whereas a let body puts discard before it.
  const std::pair<std::vector<CljVal>, std::string> programs[] = {
      {{sym("")}, moduleOf({"", "when isMainModule:", "  echo "})},
      {{sym("echo "), sym("echo ")}, moduleOf({"", "when isMainModule:", "  discard echo", "  echo echo"})},
      {{sym("block:"), sym(" discard x ")}, moduleOf({"", "when isMainModule:", "  block:", "  discard x"})},
      {{sym("block")}, moduleOf({"", "when isMainModule:", "  echo block"})},
  };
  for (const auto& [forms, module] : programs) {
    EXPECT_EQ(emitProgram(forms), module) << printValue(forms.front());
  }
}

// Whole programs are golden cases (tests/golden); the program of no forms
// cannot be one, since compile stops before emitting it.
TEST(EmitProgram, NoFormsIsTheHeaderAlone) { EXPECT_EQ(emitProgram({}), fixtures::moduleHeader()); }

// Each message names the first check that fails, so rows with two faults fix the order. (+ (1))
// reports the argument count before its bad operand is looked at. Let bindings are handled pair by
// pair, name first: in [x (1) 2 3] the value (1) fails before the name 2 is reached, while in [x 1
// 2 (+)] the name 2 fails before (+) is emitted.
TEST(EmitterErrors, Messages) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"(1 2)", "List head must be a symbol, got ckInt"},
      {"((f) 1)", "List head must be a symbol, got ckList"},
      {"(\"s\" 1)", "List head must be a symbol, got ckString"},
      {"(nil)", "List head must be a symbol, got ckNil"},
      {"(true 1)", "List head must be a symbol, got ckBool"},
      {"(1.5)", "List head must be a symbol, got ckFloat"},
      {"(:k 1)", "List head must be a symbol, got ckKeyword"},
      {"([f] 1)", "List head must be a symbol, got ckVector"},
      {"(+)", "+ requires at least 2 arguments"},
      {"(+ 1)", "+ requires at least 2 arguments"},
      {"(- 5)", "- requires at least 2 arguments"},
      {"(= a)", "= requires at least 2 arguments"},
      {"(println)", "println requires at least 1 argument"},
      {"(def)", "def requires exactly 2 arguments"},
      {"(def x)", "def requires exactly 2 arguments"},
      {"(def x 1 2)", "def requires exactly 2 arguments"},
      {"(def 1 2)", "def name must be a symbol"},
      {"(defn f)", "defn requires name, params, and body"},
      {"(defn f [x])", "defn requires name, params, and body"},
      {"(defn 1 [x] x)", "defn name must be a symbol"},
      {"(defn f x x)", "defn params must be a vector"},
      {"(defn f (x) x)", "defn params must be a vector"},
      {"(defn f [x 1] (g))", "defn params must be symbols"},
      {"(fn)", "fn requires params and body"},
      {"(fn [x])", "fn requires params and body"},
      {"(fn x x)", "fn params must be a vector"},
      {"(fn [1] 1)", "fn params must be symbols"},
      {"(let)", "let requires bindings and body"},
      {"(let [x 1])", "let requires bindings and body"},
      {"(let x x)", "let bindings must be a vector"},
      {"(let (x 1) x)", "let bindings must be a vector"},
      {"(let [x] x)", "let bindings must have even number of elements"},
      {"(let [1 2] x)", "let binding name must be a symbol"},
      {"(if c)", "if requires condition, then, and optional else"},
      {"(if a b c d)", "if requires condition, then, and optional else"},
      {"(quote)", "quote requires exactly 1 argument"},
      {"(quote a b)", "quote requires exactly 1 argument"},
      // Order of checks: the head, then the rule's own checks, then the
      // sub-forms from left to right.
      {"(+ (1))", "+ requires at least 2 arguments"},
      {"(+ (1) (+))", "List head must be a symbol, got ckInt"},
      {"(f (+) (println))", "+ requires at least 2 arguments"},
      {"(println (f) (1))", "List head must be a symbol, got ckInt"},
      {"(def 1)", "def requires exactly 2 arguments"},
      {"(def x (println))", "println requires at least 1 argument"},
      {"(defn f [1] (1 2))", "defn params must be symbols"},
      {"(defn 1 x)", "defn requires name, params, and body"},
      {"(defn 1 x x)", "defn name must be a symbol"},
      {"(defn f [x] (+) (1))", "+ requires at least 2 arguments"},
      {"(fn [a 1] (1))", "fn params must be symbols"},
      {"(fn x)", "fn requires params and body"},
      {"(let x)", "let requires bindings and body"},
      {"(let x [1])", "let bindings must be a vector"},
      {"(let [x] (1))", "let bindings must have even number of elements"},
      {"(let [1 2] (1))", "let binding name must be a symbol"},
      {"(let [x (1) 2 3] x)", "List head must be a symbol, got ckInt"},
      {"(let [x 1 2 (+)] x)", "let binding name must be a symbol"},
      {"(let [x 1] (+) (1))", "+ requires at least 2 arguments"},
      {"(if)", "if requires condition, then, and optional else"},
      {"(if (1) (+))", "List head must be a symbol, got ckInt"},
      {"(if c (+) (println))", "+ requires at least 2 arguments"},
      {"(if c d (println))", "println requires at least 1 argument"},
      {"(quote (a (+) (1)))", "+ requires at least 2 arguments"},
      {"(do (1) (+))", "List head must be a symbol, got ckInt"},
      {"[1 (println) (+)]", "println requires at least 1 argument"},
  };
  for (const auto& [source, message] : cases) {
    const OneForm one = readOne(source);
    EXPECT_EQ(emitterMessage([&] { exprText(one.form(), 0); }), message) << source;
    // The same form is also emitted as a whole program, because the top-level handling around it
    // must let the same error through.
    EXPECT_EQ(emitterMessage([&] { emitProgram(one.read.forms); }), message) << source;
  }
}

// An error carries where its form starts, or, when one item of the form has
// the wrong kind or shape, where that item starts.
TEST(EmitterErrors, Positions) {
  // Offsets count from 0 at the start of the source, with leading spaces and line feeds included:
  // in "[1\n (+ 2)]" the inner form starts at 4. A wrong number of arguments points at the form, a
  // bad parameter at that parameter, and an odd number of bindings at the binding vector, which is
  // why "(let [x] x)" gives 5.
  const std::pair<std::string_view, std::uint64_t> cases[] = {
      {"  (1 2)", 2},        {"(f (g) (h (1)))", 10}, {"(defn f [x 1] x)", 11},  {"(defn 5 [x] x)", 6},
      {"(def \"x\" 1)", 5},  {"(fn [a b :c] a)", 9},  {"(let [x 1 2 3] x)", 10}, {"(let [x] x)", 5},
      {"(let [x 1])", 0},    {"(x (let x x))", 8},    {"(defn f (x) x)", 8},     {"(fn x 1)", 4},
      {"(if c (quote))", 6}, {"[1\n (+ 2)]", 4},
  };
  for (const auto& [source, position] : cases) {
    const OneForm one = readOne(source);
    try {
      exprText(one.form(), 0);
      // Reached only when emission returns normally. Without it, a form that wrongly succeeds
      // would pass unnoticed, as the comparison sits in the handler.
      ADD_FAILURE() << "no error for " << source;
    } catch (const EmitterError& error) {
      EXPECT_EQ(error.offset(), position) << source;
    }
  }
}

TEST_F(Built, MapsEndEmissionWhereverTheyStand) {
  // Built values have no position of their own, so the map is given offset 7. Finding 7 in the
  // error shows that it came from the map itself and not from a form around it.
  const CljVal bad = atOffset(oneEntryMap(), 7);
  const CljVal forms[] = {
      bad,
      vec({cljInt(1), bad}),
      list({sym("f"), cljInt(1), bad}),
      list({sym("+"), bad, cljInt(1)}),
      list({sym("let"), vec({sym("x"), bad}), sym("x")}),
      list({sym("let"), vec({}), sym("x"), bad}),
      list({sym("defn"), sym("f"), vec({}), list({sym("g"), bad})}),
      list({sym("quote"), bad}),
      list({sym("quote"), vec({bad})}),
      list({sym("if"), cljBool(true), cljInt(1), bad}),
  };
  for (const CljVal& form : forms) {
    try {
      exprText(form, 1);
      ADD_FAILURE() << "no error for " << printValue(form);
    } catch (const EmitterError& error) {
      EXPECT_STREQ(error.what(), "Maps not yet supported in emitter") << printValue(form);
      EXPECT_EQ(error.offset(), 7u) << printValue(form);
    }
    // The form stands between a definition and a plain symbol, so emission has to get past one
    // good form and then fail instead of skipping to the next.
    const CljVal program[] = {list({sym("def"), sym("a"), cljInt(1)}), form, sym("a")};
    EXPECT_EQ(emitterMessage([&] { emitProgram(program); }), "Maps not yet supported in emitter");
  }
  // The head is checked before anything else, so a map there is only a head.
  EXPECT_EQ(emitterMessage([&] { exprText(list({bad, cljInt(1)}), 0); }), "List head must be a symbol, got ckMap");
  // A value that was not read from a source has no position.
  try {
    exprText(list({sym("def")}), 0);
    ADD_FAILURE();
  } catch (const EmitterError& error) {
    EXPECT_FALSE(error.hasOffset());
  }
}

// Calls the two entry points that take a span of items directly. In the first case the call is at
// level 1 and passes that level on: "  f(", "  1", ", " and then "    2 +   3" for the operator
// form.
TEST(PublicEntries, SpecialFormAndBlock) {
  const OneForm call = readOne("(f 1 (+ 2 3))");
  EXPECT_EQ(specialFormText(call.form().items(), 1), "  f(  1,     2 +   3)");
  // The vector serves only as a container for the body; its items are passed on and the vector
  // itself is not emitted.
  const OneForm body = readOne("[(println 1) (+ 1 2) x]");
  EXPECT_EQ(blockText(body.form().items(), 1), "  echo   1\n    1 +   2\n  x");
  // Line feeds stand between forms and not after them, so a block of one form has none.
  EXPECT_EQ(blockText(body.form().items().first(1), 0), "echo 1");
  const OneForm bad = readOne("(1 2)");
  try {
    specialFormText(bad.form().items(), 0);
    ADD_FAILURE();
  } catch (const EmitterError& error) {
    EXPECT_STREQ(error.what(), "List head must be a symbol, got ckInt");
  }
}

// Forms nested as deep as the reader allows.
TEST(DeepNesting, WithinTheReaderBound) {
  constexpr int depth = maxNestingDepth;
  // Gives an empty string for zero times, so the `depth - 1` repetitions below also work for a
  // depth of 1.
  const auto repeat = [](std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  // Level 0 is used throughout, so calls and vectors add no indentation and the expected text is
  // plain repetition.
  EXPECT_EQ(emitSource(repeat("(f ", depth) + "1" + repeat(")", depth), 0),
            repeat("f(", depth) + "1" + repeat(")", depth));
  EXPECT_EQ(emitSource(repeat("[", depth) + "1" + repeat("]", depth), 0),
            repeat("@[", depth) + "1" + repeat("]", depth));
  // The innermost (+ 1 2) takes one level itself, which leaves depth - 1 for the wrappers. With a
  // depth of 3 the source is (+ (+ (+ 1 2) 3) 3) and the result "((1 + 2) + 3) + 3": the outermost
  // sum has no parentheses.
  EXPECT_EQ(emitSource(repeat("(+ ", depth - 1) + "(+ 1 2)" + repeat(" 3)", depth - 1), 0),
            repeat("(", depth - 1) + "1 + 2" + repeat(") + 3", depth - 1));

  // Each let's binding vector is one level deeper than the let.
  const int lets = depth - 1;
  std::string expected;
  // Each let places its body one level deeper, so the indentation grows by two spaces per step.
  // Two lets give "block:\n  let\n  block:\n    let\n    5", where the indent added last in each
  // step is the one in front of the next block or the final 5.
  for (int level = 0; level < lets; ++level) {
    const std::string indent(2 * (level + 1), ' ');
    expected += "block:\n" + indent + "let\n" + indent;
  }
  expected += "5";
  EXPECT_EQ(emitSource(repeat("(let [] ", lets) + "5" + repeat(")", lets), 0), expected);
}

}  // namespace
}  // namespace pellux
