// The semantic translation: names, literals, the statements each form
// becomes, the module around them, and the translation errors.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "emitter/literals.hpp"
#include "emitter/semantic/names.hpp"
#include "emitter/semantic/nim_literals.hpp"
#include "emitter/semantic/semantic.hpp"
#include "emitter/semantic/source_lines.hpp"
#include "reader/reader.hpp"
#include "support.hpp"

namespace pellux {
namespace {

using test_support::buildMap;
using test_support::emitSemanticProgram;

// Translates small Clojure sources to Nim module text and compares that text exactly, or catches
// the error the translation throws. Many tests go through moduleOf, which reads a source and emits
// its module under the name t.clj, then cut out the part they need with sectionOf, or with bodyOf
// for the top-level statements and literalsOf for the shared constants. The last argument of many
// expected runtime calls is a position code, line * 65536 + column, so changing the spacing of a
// source row changes its expected text. Other tests call the naming, literal and position helpers
// directly.
std::string moduleOf(std::string_view source) {
  const ReadResult read = readClojure(source);
  return emitSemanticProgram(read.forms, "t.clj", source);
}

// The lines of `text` between the line `first` and the line `last`
// (exclusive), without the comment lines that name the source lines.
std::string sectionOf(const std::string& text, std::string_view first, std::string_view last) {
  // The newline added to the heading makes it match only where it ends a line. This is how "proc
  // fib(n: RtVal): RtVal" finds the forward declaration, while the same text with " =" finds the
  // definition.
  const std::size_t begin = text.find(std::string(first) + "\n");
  // A missing heading gives a readable marker instead of an empty string, so a test can tell an
  // absent section from an empty one. The literal tables expect this marker where no constant is
  // shared.
  if (begin == std::string::npos) return "(no " + std::string(first) + ")";
  const std::size_t start = begin + first.size() + 1;
  const std::size_t end = text.find(std::string("\n") + std::string(last), start);
  std::string out;
  std::size_t pos = start;
  while (pos < end) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string::npos || eol > end) eol = end;
    const std::string_view lineText(text.data() + pos, eol - pos);
    // Comments naming source lines can stand at any depth, so the text is searched for anywhere in
    // the line. Blank lines are dropped as well, which leaves the expected strings with statements
    // alone.
    const bool sourceComment = lineText.find("# line ") != std::string_view::npos;
    if (!sourceComment && !lineText.empty()) {
      out += lineText;
      out += '\n';
    }
    // Steps over the newline. After the last line eol equals end, so pos passes end and the loop
    // stops.
    pos = eol + 1;
  }
  return out;
}

// What the top-level forms of a source become inside programBody.
std::string bodyOf(std::string_view source) {
  // The run of the program is the statement after programBody, so its opening words bound the body
  // from below.
  return sectionOf(moduleOf(source), "proc programBody() =", "rtRunProgram(");
}

// The module's literals, each a `let` built when the module starts.
std::string literalsOf(std::string_view source) {
  return sectionOf(moduleOf(source), "# Literals, each built once.", "# The top-level forms");
}

struct TranslationCase {
  std::string_view source;
  std::string_view body;  // the statements of programBody, two spaces in
};

TEST(SemanticForms, TopLevelExpressionsBecomeStatements) {
  const TranslationCase cases[] = {
      {"(println 1)", "  discard rtPrintln(rtInt(1), 65537)\n"},
      {"(println 1 2 3)", "  discard rtPrintln([rtInt(1), rtInt(2), rtInt(3)], 65537)\n"},
      {"(println)", "  discard rtPrintln([], 65537)\n"},
      // A value alone does nothing and writes nothing.
      {"1 \"s\" :k nil (println 2)", "  discard rtPrintln(rtInt(2), 65550)\n"},
      {"(println 1.5 -0.0 100.0)", "  discard rtPrintln([rtFloat(1.5), rtFloat(-0.0), rtFloat(100.0)], 65537)\n"},
      {"(println + not=)", "  discard rtPrintln(rtBuiltin(\"+\"), rtBuiltin(\"not=\"), 65537)\n"},
      {"(println -9223372036854775808)", "  discard rtPrintln(rtInt(low(int64)), 65537)\n"},
  };
  for (const TranslationCase& row : cases) {
    SCOPED_TRACE(row.source);
    // The comparison includes indentation and the final newline. Each row is a module of its own,
    // so the numbering of tmp and literal starts again.
    EXPECT_EQ(bodyOf(row.source), row.body);
  }
}

// Covers both ways a form can be used. Where its value is dropped, the form becomes plain
// statements. Where the value is needed but Nim statements are required to compute it, a tmp is
// declared first, each branch assigns it, and the surrounding call then reads it. A missing else
// assigns rtNil in the second case, since tmp has to stand for Clojure's nil, and is left out in
// the first.
TEST(SemanticForms, ControlFormsBecomeNimStatements) {
  // Tests whose runtime call ends in B are used as Nim conditions directly; other values pass
  // through rtTruthy, because in Clojure everything but nil and false counts as true. For (if (< 1
  // 2) (println 1)) the comparison opens at column 5 and the println at column 13, which gives
  // 65541 and 65549. In the named function, me is a variable declared before the procedure that
  // captures it and assigned after, so the body can call itself through rtCall.
  const TranslationCase cases[] = {
      // A test with a bool fast path, no else when the value is dropped.
      {"(if (< 1 2) (println 1))",
       "  if rtLtB(rtInt(1), rtInt(2), 65541):\n"
       "    discard rtPrintln(rtInt(1), 65549)\n"},
      {"(println (if (first []) 1))",
       "  block:\n"
       "    var tmp: RtVal\n"
       "    if rtTruthy(rtFirst(literal, 65550)):\n"
       "      tmp = rtInt(1)\n"
       "    else:\n"
       "      tmp = rtNil\n"
       "    discard rtPrintln(tmp, 65537)\n"},
      // A literal test chooses its branch.
      {"(println (if nil 1 2) (if :else 3))",
       "  block:\n"
       "    var tmp: RtVal\n"
       "    tmp = rtInt(2)\n"
       "    var tmp_2: RtVal\n"
       "    tmp_2 = rtInt(3)\n"
       "    discard rtPrintln(tmp, tmp_2, 65537)\n"},
      {"(if (not (zero? 0)) 1 (println 2))",
       "  if not (rtIsZeroB(rtInt(0), 65546)):\n"
       "    discard\n"
       "  else:\n"
       "    discard rtPrintln(rtInt(2), 65559)\n"},
      // Every local has its own name; a let is a block.
      {"(println (let [x 1 x (inc x)] x))",
       "  block:\n"
       "    var tmp: RtVal\n"
       "    block:\n"
       "      let x = rtInt(1)\n"
       "      let x_2 = rtInc(x, 65558)\n"
       "      tmp = x_2\n"
       "    discard rtPrintln(tmp, 65537)\n"},
      {"(do (println 1) (println 2))",
       "  discard rtPrintln(rtInt(1), 65541)\n"
       "  discard rtPrintln(rtInt(2), 65553)\n"},
      // and and or are one flat block as values, and Nim's and and or as
      // tests.
      {"(println (and 1 nil) (or))",
       "  block:\n"
       "    var tmp: RtVal\n"
       "    block chain:\n"
       "      tmp = rtInt(1)\n"
       "      if not rtTruthy(tmp): break chain\n"
       "      tmp = rtNil\n"
       "    discard rtPrintln(tmp, rtNil, 65537)\n"},
      {"(if (and (odd? 1) (or (even? 2) (zero? 3))) (println 4))",
       "  if (rtTruthy(rtIsOdd(rtInt(1), 65546)) and (rtTruthy(rtIsEven(rtInt(2), 65559)) or rtIsZeroB(rtInt(3), "
       "65569))):\n"
       "    discard rtPrintln(rtInt(4), 65581)\n"},
      {"(println (when (odd? 1) 2 3))",
       "  block:\n"
       "    var tmp: RtVal\n"
       "    if rtTruthy(rtIsOdd(rtInt(1), 65552)):\n"
       "      tmp = rtInt(3)\n"
       "    else:\n"
       "      tmp = rtNil\n"
       "    discard rtPrintln(tmp, 65537)\n"},
      {"(println (cond (= 1 2) :a (> 1 2) :b :else :c))",
       "  block:\n"
       "    var tmp: RtVal\n"
       "    if rtEqB(rtInt(1), rtInt(2), 65552):\n"
       "      tmp = literal\n"
       "    elif rtGtB(rtInt(1), rtInt(2), 65563):\n"
       "      tmp = literal_2\n"
       "    else:\n"
       "      tmp = literal_3\n"
       "    discard rtPrintln(tmp, 65537)\n"},
      // Arguments before one that needs statements are bound first, so they
      // still run first; arguments after it stay in place.
      {"(println (str 1) (if (odd? 2) 3 4) (str 5))",
       "  block:\n"
       "    let tmp = rtStrOf(rtInt(1), 65546)\n"
       "    var tmp_2: RtVal\n"
       "    if rtTruthy(rtIsOdd(rtInt(2), 65558)):\n"
       "      tmp_2 = rtInt(3)\n"
       "    else:\n"
       "      tmp_2 = rtInt(4)\n"
       "    discard rtPrintln([tmp, tmp_2, rtStrOf(rtInt(5), 65572)], 65537)\n"},
      // A vector bound first keeps the temporary of its own element.
      {"(println [(if (odd? 1) 1 2)] (if (odd? 3) 3 4))",
       "  block:\n"
       "    var tmp_2: RtVal\n"
       "    if rtTruthy(rtIsOdd(rtInt(1), 65551)):\n"
       "      tmp_2 = rtInt(1)\n"
       "    else:\n"
       "      tmp_2 = rtInt(2)\n"
       "    let tmp = rtMakeVector([tmp_2])\n"
       "    var tmp_3: RtVal\n"
       "    if rtTruthy(rtIsOdd(rtInt(3), 65570)):\n"
       "      tmp_3 = rtInt(3)\n"
       "    else:\n"
       "      tmp_3 = rtInt(4)\n"
       "    discard rtPrintln(tmp, tmp_3, 65537)\n"},
      // A closure: a nested procedure over the array of arguments, made by
      // a procedure that takes the locals it uses as they are.
      {"(let [n 1] ((fn [x] (+ x n)) 2))",
       "  block:\n"
       "    let n = rtInt(1)\n"
       "    proc fn_make(n: RtVal): RtVal =\n"
       "      proc fn(args: openArray[RtVal]): RtVal =\n"
       "        let x = args[0]\n"
       "        result = rtAdd(x, n, 65557)\n"
       "      result = rtFn(\"user/fn\", 1, fn)\n"
       "    let tmp = fn_make(n)\n"
       "    discard rtCall(tmp, [rtInt(2)], 65548)\n"},
      {"(println ((fn me [k] (if (= k 0) 0 (me (dec k)))) 3))",
       "  block:\n"
       "    proc me_make(): RtVal =\n"
       "      var me: RtVal\n"
       "      proc me_2(args: openArray[RtVal]): RtVal =\n"
       "        let k = args[0]\n"
       "        if rtEqB(k, rtInt(0), 65562):\n"
       "          result = rtInt(0)\n"
       "        else:\n"
       "          result = rtCall(me, [rtDec(k, 65576)], 65572)\n"
       "      me = rtFn(\"user/me\", 1, me_2)\n"
       "      result = me\n"
       "    let tmp = me_make()\n"
       "    discard rtPrintln(rtCall(tmp, [rtInt(3)], 65546), 65537)\n"},
  };
  // Evaluation order is part of what these rows fix. In the row with (str 1) before an if, a tmp
  // holding the string has to come before the if statement; left inside the final call it would
  // run after the test.
  for (const TranslationCase& row : cases) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(bodyOf(row.source), row.body);
  }
}

// A function with a single definition needs no function value for a direct call: (fib 10) becomes
// fib(rtInt(10)). The inner calls nest in the same way, with no rtCall around them.
TEST(SemanticDefinitions, DefnOnceIsADirectlyCalledProcedure) {
  const std::string module = moduleOf(
      "(defn fib [n]\n"
      "  (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2)))))\n"
      "(println (fib 10))\n");
  EXPECT_NE(module.find("\n"
                        "import pellux_runtime\n"),
            std::string::npos);
  EXPECT_EQ(sectionOf(module, "# Functions defined by defn, declared first so that any of them may call any other.",
                      "# line 1"),
            "proc fib(n: RtVal): RtVal\n");
  // The if is in tail position, so its branches assign result instead of a tmp. Codes on the
  // second source line start from 2 * 65536 = 131072: the < call opens at column 7, which gives
  // 131079.
  EXPECT_EQ(sectionOf(module, "proc fib(n: RtVal): RtVal =", "# The top-level forms"),
            "  if rtLtB(n, rtInt(2), 131079):\n"
            "    result = n\n"
            "  else:\n"
            "    result = rtAdd(fib(rtSub(n, rtInt(1), 131097)), fib(rtSub(n, rtInt(2), 131111)), 131089)\n");
  EXPECT_EQ(sectionOf(module, "proc programBody() =", "rtRunProgram("),
            "  discard rtPrintln(fib(rtInt(10)), 196609)\n");
  EXPECT_NE(module.find("\n"
                        "rtRunProgram(\"t.clj\", programBody)\n"),
            std::string::npos);
}

// A long program's top-level forms go into parts that programBody calls in
// order, each part cut where a form begins: every form once, in its order,
// and a form's block of locals whole in one part.
TEST(SemanticModule, LongBodyIsCutIntoPartsAtForms) {
  std::string source;
  constexpr int forms = 400;
  // Each form takes one source line, so form i is on line i + 1, which the count at the end relies
  // on. Every second form is a let, which brings a block with a local into the text being cut.
  for (int i = 0; i < forms; ++i) {
    source += i % 2 == 0 ? "(println " + std::to_string(i) + ")\n"
                         : "(let [x " + std::to_string(i) + "] (println x x))\n";
  }
  const std::string module = moduleOf(source);
  const std::string calls = sectionOf(module, "proc programBody() =", "rtRunProgram(");
  std::vector<std::string> parts;
  // Each line of programBody is expected to be two spaces, a part's name and "()". The name is
  // taken from after the spaces up to the parentheses, and the search goes on from there, so parts
  // keeps the order of the calls.
  for (std::size_t at = 0; (at = calls.find("  ", at)) != std::string::npos;) {
    const std::size_t end = calls.find("()\n", at);
    ASSERT_NE(end, std::string::npos) << calls;
    parts.push_back(calls.substr(at + 2, end - at - 2));
    at = end;
  }
  // With a single part the checks below would say nothing about cutting, so the test stops here if
  // the body was not divided.
  ASSERT_GT(parts.size(), 1U) << module.substr(0, 4000);
  std::string joined;
  for (const std::string& part : parts) {
    // The newline before proc and the full "() =" keep one part's name from matching inside a
    // longer one.
    const std::string head = "\nproc " + part + "() =\n";
    const std::size_t start = module.find(head);
    ASSERT_NE(start, std::string::npos) << part;
    const std::size_t textStart = start + head.size();
    // Nine characters are compared: an indent of two spaces and "# line ". A part that began in
    // the middle of a form would start with some other statement.
    EXPECT_EQ(module.compare(textStart, 9, "  # line "), 0) << part;
    // The part runs to the next procedure at the left margin. Parts are joined in the order of the
    // calls, not in the order they stand in the module, so a wrong call order shows up in the line
    // numbers.
    const std::size_t end = module.find("\nproc ", textStart);
    joined += module.substr(textStart, end - textStart);
  }
  int expected = 0;
  // Reads the number between "# line " and the colon, seven characters after the match. The first
  // must be 1, the next 2 and so on, so a form that is lost, repeated or moved breaks the sequence
  // at its place.
  for (std::size_t at = 0; (at = joined.find("# line ", at)) != std::string::npos; ++expected) {
    const std::size_t number = at + 7;
    EXPECT_EQ(joined.substr(number, joined.find(':', number) - number), std::to_string(expected + 1));
    at = number;
  }
  // The sequence alone would also hold if forms were missing at the end; the total rules that out.
  EXPECT_EQ(expected, forms);
  // A form's locals stay in its own block, so no part starts inside one.
  EXPECT_EQ(joined.find("\n    # line"), std::string::npos);
}

// Clojure calls Numbers' primitive overloads when an operand's static type is
// a primitive (a literal, a let local bound to one, what such an overload
// returns); where their result differs, the call goes to a primitive path.
TEST(SemanticForms, PrimitiveOperandsChooseThePrimitivePaths) {
  // In (/ 1 2 0.0) the inner pair is two longs and uses rtDiv, while the outer pair has a double
  // and uses rtDivD. Branches must agree to keep a type: (if true 1.0 2) mixes double and long, so
  // the division after it is rtDiv, whereas (and 1.0 2.0) stays double. In the second loop, recur
  // gives x a count where it began as 1.0, so x loses its type and the last division is rtDiv. A
  // recur holds its first new value in next, because the value computed after it may still read
  // the old local.
  const TranslationCase cases[] = {
      {"(/ 1.0 0)", "  discard rtDivD(rtFloat(1.0), rtInt(0), 65537)\n"},
      {"(/ 1 0)", "  discard rtDiv(rtInt(1), rtInt(0), 65537)\n"},
      {"(- -1 2)", "  discard rtSubL(rtInt(-1), rtInt(2), 65537)\n"},
      {"(- -0.0 0)", "  discard rtSubD(rtFloat(-0.0), rtInt(0), 65537)\n"},
      {"(max 0.0 -0.0)", "  discard rtMaxD(rtFloat(0.0), rtFloat(-0.0), 65537)\n"},
      {"(min 0.0 1)", "  discard rtMin(rtFloat(0.0), rtInt(1), 65537)\n"},
      {"(= 1.0 2.0)", "  discard rtEqD(rtFloat(1.0), rtFloat(2.0), 65537)\n"},
      {"(= 1 1)", "  discard rtEq(rtInt(1), rtInt(1), 65537)\n"},
      {"(if (= 1.0 2.0) 1)",
       "  if rtEqDB(rtFloat(1.0), rtFloat(2.0), 65541):\n"
       "    discard\n"},
      // Pairs fold left, each step typed by the one before.
      {"(/ 1 2 0.0)", "  discard rtDivD(rtDiv(rtInt(1), rtInt(2), 65537), rtFloat(0.0), 65537)\n"},
      {"(- 1 2.0 3)", "  discard rtSubD(rtSubD(rtInt(1), rtFloat(2.0), 65537), rtInt(3), 65537)\n"},
      {"(+ 1 2 3)", "  discard rtAdd(rtAdd(rtInt(1), rtInt(2), 65537), rtInt(3), 65537)\n"},
      {"(/ (inc 1.0) (quot 7 2) (max 1 2.0))",
       "  discard rtDivD(rtDivD(rtInc(rtFloat(1.0), 65540), rtQuotL(rtInt(7), rtInt(2), 65550), 65537), "
       "rtMax(rtInt(1), rtFloat(2.0), 65561), 65537)\n"},
      // A let local takes its init's type; a branch of two types is an Object.
      {"(let [x 2.0 y x] (/ y 0))",
       "  block:\n"
       "    let x = rtFloat(2.0)\n"
       "    let y = rtBoxD(x)\n"
       "    discard rtDivD(rtBoxD(y), rtInt(0), 65554)\n"},
      {"(let [x (+ 1 (count []))] (/ x 0.0))",
       "  block:\n"
       "    let x = rtAdd(rtInt(1), rtCount(literal, 65550), 65545)\n"
       "    discard rtDivD(x, rtFloat(0.0), 65563)\n"},
      {"(/ (if true 1.0 2) 0)",
       "  block:\n"
       "    var tmp: RtVal\n"
       "    tmp = rtFloat(1.0)\n"
       "    discard rtDiv(tmp, rtInt(0), 65537)\n"},
      {"(/ (and 1.0 2.0) 0)",
       "  block:\n"
       "    var tmp: RtVal\n"
       "    block chain:\n"
       "      tmp = rtFloat(1.0)\n"
       "      if not rtTruthy(tmp): break chain\n"
       "      tmp = rtFloat(2.0)\n"
       "    discard rtDivD(tmp, rtInt(0), 65537)\n"},
      // A loop local is primitive unless a recur gives it another type.
      {"(loop [i 0 x 1.0] (if (< i 2) (recur (inc i) (/ x 2)) (/ x 0)))",
       "  block:\n"
       "    block loop:\n"
       "      var i: RtVal\n"
       "      i = rtInt(0)\n"
       "      var x: RtVal\n"
       "      x = rtFloat(1.0)\n"
       "      while true:\n"
       "        if rtLtB(i, rtInt(2), 65559):\n"
       "          let next = rtInc(i, 65574)\n"
       "          x = rtDivD(rtBoxD(x), rtInt(2), 65582)\n"
       "          i = next\n"
       "          continue\n"
       "        else:\n"
       "          discard rtDivD(rtBoxD(x), rtInt(0), 65591)\n"
       "          break loop\n"},
      {"(loop [x 1.0 i 0] (if (< i 1) (recur (count [i]) (inc i)) (/ x 0)))",
       "  block:\n"
       "    block loop:\n"
       "      var x: RtVal\n"
       "      x = rtFloat(1.0)\n"
       "      var i: RtVal\n"
       "      i = rtInt(0)\n"
       "      while true:\n"
       "        if rtLtB(i, rtInt(1), 65559):\n"
       "          let next = rtCount(rtMakeVector([i]), 65574)\n"
       "          i = rtInc(i, 65586)\n"
       "          x = next\n"
       "          continue\n"
       "        else:\n"
       "          discard rtDiv(x, rtInt(0), 65595)\n"
       "          break loop\n"},
      {"(defn f [x] (- x 1)) (- (f 1) 1)", "  discard rtSub(f(rtInt(1)), rtInt(1), 65558)\n"},
  };
  for (const TranslationCase& row : cases) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(bodyOf(row.source), row.body);
  }
}

// A function defined once is a procedure per arity, the variadic one under
// a name of its own; calls of a known count go straight to the procedure,
// with a rest of the arguments past the fixed ones (nil when there are
// none), and the function value picks the procedure by the count.
TEST(SemanticDefinitions, AritiesOfAFunctionDefinedOnceAreProcedures) {
  // The three arities take zero, one, and two or more arguments. Nim overloads by parameters, so
  // f() and f(a) can share a name, while the variadic procedure gets f_more and takes its rest as
  // one parameter.
  const std::string source =
      "(defn f ([] (f 1)) ([a] a) ([a b & r] r))\n"
      "(println (f) (f 1 2) (f 1 2 3) f)\n";
  const std::string module = moduleOf(source);
  // The function value f_fn is emitted because f is also printed as a value. Its case has branches
  // for the counts 0 and 1, and its else takes two fixed arguments and collects the others from
  // index 2.
  EXPECT_EQ(sectionOf(module, "# Functions defined by defn, declared first so that any of them may call any other.",
                      "# line 1"),
            "proc f(): RtVal\n"
            "proc f(a: RtVal): RtVal\n"
            "proc f_more(a: RtVal, b: RtVal, r: RtVal): RtVal\n"
            "# Functions used as values.\n"
            "let f_fn = rtFnArities(\"user/f\", 3'u64, 2, proc (args: openArray[RtVal]): RtVal =\n"
            "  case args.len\n"
            "  of 0: f()\n"
            "  of 1: f(args[0])\n"
            "  else: f_more(args[0], args[1], rtArgsRest(args, 2)))\n");
  // With two arguments the rest is built from an empty array, with three from the one left over.
  // Neither call goes through f_fn, which appears only where f itself is the argument.
  EXPECT_EQ(bodyOf(source),
            "  discard rtPrintln([f(), f_more(rtInt(1), rtInt(2), rtRestOf([])), "
            "f_more(rtInt(1), rtInt(2), rtRestOf([rtInt(3)])), f_fn], 131073)\n");
}

// A function value of several arities picks the body by the count; a
// letfn makes its functions together, each seeing the others.
TEST(SemanticForms, FunctionsOfSeveralAritiesAndLetfn) {
  // Both arities share one Nim procedure, so their locals share one set of names: the second a
  // becomes a_2 although it stands in another branch. With two arguments the call reaches the else
  // branch, where r collects from index 1.
  EXPECT_EQ(bodyOf("((fn ([a] a) ([a & r] r)) 1 2)"),
            "  block:\n"
            "    proc fn_make(): RtVal =\n"
            "      proc fn(args: openArray[RtVal]): RtVal =\n"
            "        case args.len\n"
            "        of 1:\n"
            "          let a = args[0]\n"
            "          result = a\n"
            "        else:\n"
            "          let a_2 = args[0]\n"
            "          let r = rtArgsRest(args, 1)\n"
            "          result = r\n"
            "      result = rtFnArities(\"user/fn\", 2'u64, 1, fn)\n"
            "    let tmp = fn_make()\n"
            "    discard rtCall(tmp, [rtInt(1), rtInt(2)], 65537)\n");
  // Both variables are declared before either procedure, so e? can capture o_p before it has a
  // value. The call inside e? runs only after letfn_make has assigned both. The pair is then
  // returned as an array and unpacked into locals, which the body uses.
  EXPECT_EQ(bodyOf("(letfn [(e? [n] (o? n)) (o? [n] n)] (e? 4))"),
            "  block:\n"
            "    proc letfn_make(): array[2, RtVal] =\n"
            "      var e_p: RtVal\n"
            "      var o_p: RtVal\n"
            "      proc e_p_2(args: openArray[RtVal]): RtVal =\n"
            "        let n = args[0]\n"
            "        result = rtCall(o_p, [n], 65553)\n"
            "      e_p = rtFn(\"user/e?\", 1, e_p_2)\n"
            "      proc o_p_2(args: openArray[RtVal]): RtVal =\n"
            "        let n_2 = args[0]\n"
            "        result = n_2\n"
            "      o_p = rtFn(\"user/o?\", 1, o_p_2)\n"
            "      result = [e_p, o_p]\n"
            "    let letfn = letfn_make()\n"
            "    let e_p = letfn[0]\n"
            "    let o_p = letfn[1]\n"
            "    discard rtCall(e_p, [rtInt(4)], 65573)\n");
}

// try is Nim's try: each catch takes the exceptions of its class and its
// subclasses, the others go on; case* compares with = constant by constant.
// Each method call names its own target, however many a form holds, and
// a target that needs statements is their value.
TEST(SemanticForms, MethodCallsTakeTheirOwnTargets) {
  // The target is the first element of the argument array. Each call carries its own position too:
  // the two .toUpperCase forms open at columns 29 and 46, giving 65565 and 65582.
  EXPECT_EQ(bodyOf("(let [a \"x\" b \"y\"] (println (.toUpperCase a) (.toUpperCase b)))"),
            "  block:\n"
            "    let a = literal\n"
            "    let b = literal_2\n"
            "    discard rtPrintln(rtMToUpperCase([a], 65565), rtMToUpperCase([b], 65582), 65556)\n");
  // Static fields can be targets as well. System/out and System/err stay apart as the first
  // elements of their arrays, followed by the argument to print.
  EXPECT_EQ(bodyOf("(println (.println System/out 1) (.println System/err 2))"),
            "  discard rtPrintln(rtMPrintln([rtBuiltin(\"System/out\"), rtInt(1)], 65546), "
            "rtMPrintln([rtBuiltin(\"System/err\"), rtInt(2)], 65570), 65537)\n");
}

TEST(SemanticForms, TryAndCase) {
  // The body and the catch both assign tmp, while the value of finally is discarded, since in
  // Clojure it does not become the value of the try. An exception that matches no catch class
  // reaches else and is raised again, and Nim still runs the finally part.
  EXPECT_EQ(bodyOf("(println (try (/ 1 0) (catch ArithmeticException e (.getMessage e)) (finally (println 2))))"),
            "  block:\n"
            "    var tmp: RtVal\n"
            "    try:\n"
            "      tmp = rtDiv(rtInt(1), rtInt(0), 65551)\n"
            "    except RtError as error:\n"
            "      let caught = rtCaught(error)\n"
            "      if rtIsInstance(caught, \"ArithmeticException\"):\n"
            "        let e = caught\n"
            "        tmp = rtGetMessage(e, 65588)\n"
            "      else: raise\n"
            "    finally:\n"
            "      discard rtPrintln(rtInt(2), 65614)\n"
            "    discard rtPrintln(tmp, 65537)\n");
  // The tested value is bound to G_1 once, so it is not computed again for each constant. A list
  // of constants such as (2 3) becomes two comparisons joined by or, and the unpaired last form
  // becomes else. All comparisons carry the position of the case form, column 10.
  EXPECT_EQ(bodyOf("(println (case 2 1 10 (2 3) 20 30))"),
            "  block:\n"
            "    var tmp: RtVal\n"
            "    block:\n"
            "      let G_1 = rtInt(2)\n"
            "      if rtEqB(G_1, rtInt(1), 65546):\n"
            "        tmp = rtInt(10)\n"
            "      elif rtEqB(G_1, rtInt(2), 65546) or rtEqB(G_1, rtInt(3), 65546):\n"
            "        tmp = rtInt(20)\n"
            "      else:\n"
            "        tmp = rtInt(30)\n"
            "    discard rtPrintln(tmp, 65537)\n");
}

// No procedure f takes two arguments, so a direct call would not compile in Nim. The call goes
// through f_fn and rtCall instead, which leaves the count to be dealt with when the program runs.
TEST(SemanticDefinitions, WrongCountAndValueUseGoThroughTheFunctionValue) {
  const std::string module = moduleOf(
      "(defn f [x] x)\n"
      "(println (f 1 2) f)");
  // The function value adapts the argument array to the procedure: its one parameter is read from
  // args[0].
  EXPECT_NE(module.find("let f_fn = rtFn(\"user/f\", 1, proc (args: openArray[RtVal]): RtVal = f(args[0]))\n"),
            std::string::npos)
      << module;
  EXPECT_EQ(bodyOf("(defn f [x] x)\n"
                   "(println (f 1 2) f)"),
            "  discard rtPrintln(rtCall(f_fn, [rtInt(1), rtInt(2)], 131082), f_fn, 131073)\n");
}

// A second definition means a caller cannot be bound to one procedure. The call in g reads the
// variable f at the moment it runs, so (g) on the last line uses the definition that returns 2.
TEST(SemanticDefinitions, ANameDefinedTwiceIsAVariableEverywhere) {
  const std::string source =
      "(defn f [] 1)\n"
      "(defn g [] (f))\n"
      "(defn f [] 2)\n"
      "(println (g))";
  const std::string module = moduleOf(source);
  EXPECT_NE(module.find("\n"
                        "var f: RtVal\n"),
            std::string::npos)
      << module;
  // g is defined once and stays a procedure, yet its call of f goes through rtCall on the
  // variable.
  EXPECT_EQ(sectionOf(module, "proc g(): RtVal =", "# The top-level forms"), "  result = rtCall(f, [], 131084)\n");
  // Both definitions are assignments in source order. Each sits in its own block, so both helpers
  // can be named fn_make. The println still calls g() directly.
  EXPECT_EQ(bodyOf(source),
            "  block:\n"
            "    proc fn_make(): RtVal =\n"
            "      proc fn(args: openArray[RtVal]): RtVal =\n"
            "        result = rtInt(1)\n"
            "      result = rtFn(\"user/f\", 0, fn)\n"
            "    f = fn_make()\n"
            "  block:\n"
            "    proc fn_make(): RtVal =\n"
            "      proc fn(args: openArray[RtVal]): RtVal =\n"
            "        result = rtInt(2)\n"
            "      result = rtFn(\"user/f\", 0, fn)\n"
            "    f = fn_make()\n"
            "  discard rtPrintln(g(), 262145)\n");
}

// A declare followed by a defn makes h a variable that is assigned in programBody. Code placed
// between the two may run before that assignment, so it has to test the variable first.
TEST(SemanticDefinitions, DeclaredNamesAreCheckedBeforeUse) {
  EXPECT_EQ(bodyOf("(declare h)\n"
                   "(defn k [] (h))\n"
                   "(defn h [] 1)"),
            "  block:\n"
            "    proc fn_make(): RtVal =\n"
            "      proc fn(args: openArray[RtVal]): RtVal =\n"
            "        result = rtInt(1)\n"
            "      result = rtFn(\"user/h\", 0, fn)\n"
            "    h = fn_make()\n");
  const std::string module = moduleOf(
      "(declare h)\n"
      "(defn k [] (h))\n"
      "(defn h [] 1)");
  EXPECT_EQ(sectionOf(module, "proc k(): RtVal =", "# The top-level forms"),
            "  result = rtCall((if h.isNil: rtUnbound(\"h\", 131084) else: h), [], 131084)\n");
  // A def without a value assigns nothing and leaves x as it was. The println needs no nil test,
  // because x has been assigned by the statement before it.
  EXPECT_EQ(bodyOf("(def x 1)\n"
                   "(println x)\n"
                   "(def x)"),
            "  x = rtInt(1)\n"
            "  discard rtPrintln(x, 131073)\n");
}

// A do at the top level adds no block: its def becomes an ordinary module variable and the next
// form can already use it. The println keeps its own position, column 15.
TEST(SemanticDefinitions, TopLevelDoHoldsTopLevelForms) {
  EXPECT_EQ(bodyOf("(do (def a 1) (println a))"),
            "  a = rtInt(1)\n"
            "  discard rtPrintln(a, 65551)\n");
}

// clojure.main loads clojure.string and a few others before a script; any
// other library's names resolve once it is required. Host names need none.
TEST(SemanticNames, LibraryNamesResolveOnceTheLibraryIsLoaded) {
  // The first row uses clojure.string without a require. The next two load clojure.set by require
  // and by ns, and still use the full name although an alias was given. The last has host classes
  // only.
  for (const std::string_view source : {
           "(println (clojure.string/upper-case \"a\"))",
           "(require 'clojure.set) (println (clojure.set/union #{1} #{2}))",
           "(ns demo (:require [clojure.set :as s])) (println (clojure.set/union #{1} #{2}))",
           "(println (Math/abs -1) (Integer/parseInt \"2\"))",
       }) {
    SCOPED_TRACE(source);
    // Checks name resolution alone: the module text is not looked at, only that neither reading
    // nor translating throws.
    EXPECT_NO_THROW(moduleOf(source));
  }
}

// Two translations in one process must agree to the byte. The source has a closure and a let, so
// generated names take part; a counter kept between runs would show here.
TEST(SemanticModule, IsDeterministic) {
  const std::string source =
      "(defn a [x] (fn [y] (+ x y)))\n"
      "(println ((a 1) 2) (let [z 3] z))";
  EXPECT_EQ(moduleOf(source), moduleOf(source));
}

// (def x) has nothing to assign and gives no statement. Nim does not accept a procedure with an
// empty body, so discard stands in for it.
TEST(SemanticModule, EmptyProgramBodyStillCompiles) { EXPECT_EQ(bodyOf("(def x)"), "  discard\n"); }

struct ErrorCase {
  std::string_view source;
  std::string_view message;
  // Counts bytes from 0 over the whole source, newlines included, unlike the position codes, whose
  // lines and columns start at 1.
  std::uint32_t offset;
};

// The offset names the narrowest place the error can point at. An unresolved symbol is reported at
// the symbol: after a first line of 13 bytes and its newline, the a in (println a) is at 14 + 9 =
// 23. A form with too few or too many parts is reported at its opening parenthesis, as in (if
// true) at 0.
TEST(SemanticErrors, MessagesAndPositions) {
  // Later definitions do not help earlier uses: f may not call g before a defn or declare of g,
  // and the error lies at offset 12, the g itself. Names from a let or fn end with the form. Keys
  // are compared as values, so :a and ':a clash, and so do [1] and '(1), since Clojure holds a
  // vector and a list with equal elements to be equal. A recur in the body of a try has a message
  // of its own, while one in catch or finally gets the general tail position message.
  const ErrorCase cases[] = {
      {"(println undefined-fn)", "Unable to resolve symbol: undefined-fn", 9},
      {"(println #'later) (def later 1)", "Unable to resolve var: later in this context", 11},
      {"(var 1)", "var requires exactly 1 symbol", 0},
      {"(clojure.core/nope 1)", "Unable to resolve symbol: clojure.core/nope", 1},
      {"(defn f [] (g))\n"
       "(defn g [] 1)",
       "Unable to resolve symbol: g", 12},
      {"(let [a 1] a)\n"
       "(println a)",
       "Unable to resolve symbol: a", 23},
      {"(fn [x] x) x", "Unable to resolve symbol: x", 11},
      {"(java.util.UUID/randomUUID)", "Unsupported host call: java.util.UUID/randomUUID", 1},
      {"(println (.foo \"a\"))", "Unsupported host call: .foo", 10},
      {"(StringBuilder.)", "Unsupported host call: StringBuilder.", 1},
      {"(println Long/FOO)", "Unsupported host call: Long/FOO", 9},
      // A class's names need no require; a static field takes no arguments.
      {"(Long/parseLong \"1\") (Math/PI 1)", "No matching method PI found taking 1 args for class java.lang.Math", 21},
      // Literal keys written apart that are equal values.
      {"(println {:a 1 ':a 2})", "Duplicate constant keys in map", 9},
      {"(fn [x] {[1] x '(1) (inc x)})", "Duplicate constant keys in map", 8},
      {"(clojure.set/union 1 2)", "Unable to resolve symbol: clojure.set/union", 1},
      {"(a.b/c 1)", "Unable to resolve symbol: a.b/c", 1},
      {"(if true)", "Too few arguments to if", 0},
      {"(if 1 2 3 4)", "Too many arguments to if", 0},
      {"(let (x 1) x)", "let requires a vector for its binding", 5},
      {"(let [x] x)", "let requires an even number of forms in binding vector", 5},
      {"(let [1 2] 3)", "Unsupported binding form: 1", 6},
      {"(def \"x\" 2)", "First argument to def must be a Symbol", 5},
      {"(def a 1 2)", "Too many arguments to def", 0},
      {"(defn \"f\" [x] x)", "First argument to defn must be a symbol", 6},
      {"(defn f x x)", "Parameter declaration x should be a vector", 8},
      {"(fn (x) x)", "Parameter declaration x should be a vector", 5},
      {"(quote a b)", "Wrong number of args (2) passed to quote", 0},
      {"(cond 1)", "cond requires an even number of forms", 0},
      // recur stands only in tail position, with a value for each local.
      {"(loop [i 0] (inc (recur i)))", "Can only recur from tail position", 17},
      {"(loop [i 0] (recur i 1))", "Mismatched argument count to recur, expected: 1 args, got: 2", 12},
      {"(fn [x & r] (recur x))", "Mismatched argument count to recur, expected: 2 args, got: 1", 12},
      {"(loop [] (try (recur) (catch Exception e 1)))", "Cannot recur across try", 14},
      {"(loop [] (try 1 (catch Exception e (recur))))", "Can only recur from tail position", 35},
      {"(loop [] (try 1 (finally (recur))))", "Can only recur from tail position", 25},
      {"(loop [] (let [x (recur)] x))", "Can only recur from tail position", 17},
      {"(defn f [] (recur))\n"
       "(fn [] [(recur)])",
       "Can only recur from tail position", 28},
      {"(try 1 (catch Foo e 2))", "Unable to resolve classname: Foo", 14},
      {"(throw)", "Too few arguments to throw, throw expects a single Throwable instance", 0},
      {"(var nowhere)", "Unable to resolve var: nowhere in this context", 5},
      {"(println when)", "Can't take value of a macro: #'clojure.core/when", 9},
      // binding and set! give values to vars only.
      {"(binding [nowhere 1] 2)", "Unable to resolve symbol: nowhere", 10},
      {"(defn f [] 1) (binding [f (fn [] 2)] (f))", "Can't dynamically bind non-dynamic var: user/f", 24},
      {"(let [x 1] (set! x 2))", "Cannot assign to non-mutable: x", 17},
      {"(set! \"x\" 2)", "Invalid assignment target", 6},
      {"(def x 1) (set! x)", "Malformed assignment, expecting (set! target val)", 10},
  };
  for (const ErrorCase& row : cases) {
    SCOPED_TRACE(row.source);
    try {
      moduleOf(row.source);
      // Reached only when the translation returns normally. The failure is recorded without ending
      // the test, so the remaining rows still run.
      ADD_FAILURE() << "no EmitterError";
    } catch (const EmitterError& error) {
      EXPECT_EQ(std::string(error.what()), row.message);
      EXPECT_EQ(error.offset(), row.offset);
    }
  }
}

// Splits one translation in two: the statements that use the constants and the let lines that
// build them. Both are needed, because the name literal_2 in a body means nothing without its
// definition.
struct LiteralCase {
  std::string_view source;
  std::string_view body;
  std::string_view literals;  // the module's `let`s of literals
};

// Constants are numbered in the order they are first met, and an equal one met later reuses the
// name. In the row of collections, {:a 1} appears twice and both uses are literal_5, so nine
// arguments need only eight definitions. The keyword :a gets a definition of its own there,
// although the map contains it too.
TEST(SemanticLiterals, AreBuiltOnceWhenTheModuleStarts) {
  const LiteralCase cases[] = {
      // Nil, booleans, longs, doubles and characters are written in place.
      {"(println nil true 1 2.5 \\a \\u00e9 ##Inf ##NaN)",
       "  discard rtPrintln([rtNil, rtTrue, rtInt(1), rtFloat(2.5), rtChar(97), rtChar(233), rtFloat(Inf), "
       "rtFloat(NaN)], 65537)\n",
       "(no # Literals, each built once.)"},
      {"(println \"tab\\there\" 'sym :kw :a/b ::k)",
       "  discard rtPrintln([literal, literal_2, literal_3, literal_4, literal_5], 65537)\n",
       "let literal = rtStr(\"tab\\there\")\n"
       "let literal_2 = rtSymbol(\"sym\")\n"
       "let literal_3 = rtKeyword(\"kw\")\n"
       "let literal_4 = rtKeyword(\"a/b\")\n"
       "let literal_5 = rtKeyword(\"user/k\")\n"},
      {"(println 1N 123456789012345678901 -1/2 1.50M 1e3M)",
       "  discard rtPrintln([literal, literal_2, literal_3, literal_4, literal_5], 65537)\n",
       "let literal = rtBigInt(\"1\")\n"
       "let literal_2 = rtBigInt(\"123456789012345678901\")\n"
       "let literal_3 = rtRatioLit(\"-1\", \"2\")\n"
       "let literal_4 = rtBigDec(\"1.50\")\n"
       "let literal_5 = rtBigDec(\"1E+3\")\n"},
      // A collection of literals is one literal; equal literals are one value.
      {"(println [1 [2]] '(a [b]) '() [] {:a 1} #{\"s\"} ''a :a {:a 1})",
       "  discard rtPrintln([literal, literal_2, literal_3, literal_4, literal_5, literal_6, literal_7, "
       "literal_8, literal_5], 65537)\n",
       "let literal = rtMakeVector([rtInt(1), rtMakeVector([rtInt(2)])])\n"
       "let literal_2 = rtMakeList([rtSymbol(\"a\"), rtMakeVector([rtSymbol(\"b\")])])\n"
       "let literal_3 = rtMakeList([])\n"
       "let literal_4 = rtMakeVector([])\n"
       "let literal_5 = rtMakeMap([rtKeyword(\"a\"), rtInt(1)])\n"
       "let literal_6 = rtMakeSet([rtStr(\"s\")])\n"
       "let literal_7 = rtMakeList([rtSymbol(\"quote\"), rtSymbol(\"a\")])\n"
       "let literal_8 = rtKeyword(\"a\")\n"},
      {"(println '{a #{b}} ['c])", "  discard rtPrintln(literal, literal_2, 65537)\n",
       "let literal = rtMakeMap([rtSymbol(\"a\"), rtMakeSet([rtSymbol(\"b\")])])\n"
       "let literal_2 = rtMakeVector([rtSymbol(\"c\")])\n"},
      // Each regex literal is a pattern of its own.
      {"(println #\"a\\d\" #\"a\\d\" [#\"x\"] [#\"x\"])",
       "  discard rtPrintln([literal, literal_2, literal_3, literal_4], 65537)\n",
       "let literal = rtRegex(\"a\\\\d\")\n"
       "let literal_2 = rtRegex(\"a\\\\d\")\n"
       "let literal_3 = rtMakeVector([rtRegex(\"x\")])\n"
       "let literal_4 = rtMakeVector([rtRegex(\"x\")])\n"},
      // A collection with an element to evaluate is built where it is, its
      // elements in source order; a map's keys and values alternate.
      {"(let [x 1] (println [x \"s\"] {:k x, x :v} #{x}))",
       "  block:\n"
       "    let x = rtInt(1)\n"
       "    discard rtPrintln([rtMakeVector([x, literal]), rtMakeMap([literal_2, x, x, literal_3], 65565), "
       "rtMakeSet([x], 65578)], 65548)\n",
       "let literal = rtStr(\"s\")\n"
       "let literal_2 = rtKeyword(\"k\")\n"
       "let literal_3 = rtKeyword(\"v\")\n"},
      // Set elements written apart that are equal values: of literals, the
      // set of the distinct ones; with an empty collection among them, the
      // set built and checked where it is.
      {"(println #{[1] '(1)} #{[] '()})",
       "  discard rtPrintln(rtHashSet([literal, literal_2], 65546), rtMakeSet([literal_3, literal_4], 65558), 65537)\n",
       "let literal = rtMakeVector([rtInt(1)])\n"
       "let literal_2 = rtMakeList([rtInt(1)])\n"
       "let literal_3 = rtMakeVector([])\n"
       "let literal_4 = rtMakeList([])\n"},
      // An element that needs statements binds the ones before it first.
      {"(println {(str 1) (if true 2 3)})",
       "  block:\n"
       "    let tmp = rtStrOf(rtInt(1), 65547)\n"
       "    var tmp_2: RtVal\n"
       "    tmp_2 = rtInt(2)\n"
       "    discard rtPrintln(rtMakeMap([tmp, tmp_2], 65546), 65537)\n",
       "(no # Literals, each built once.)"},
  };
  for (const LiteralCase& row : cases) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(bodyOf(row.source), row.body);
    // Rows without shared constants expect the marker sectionOf returns for a missing heading,
    // which shows that the heading itself is left out of the module.
    EXPECT_EQ(literalsOf(row.source), row.literals);
  }
}

TEST(SemanticLiterals, ALiteralInAFunctionIsBuiltOnceForEveryCall) {
  // The same vector appears in f and inside the closure that g returns. One definition serves
  // both, so calling either again builds no new vector.
  const std::string module = moduleOf("(defn f [] [\"a\" :b]) (defn g [] (fn [] [\"a\" :b]))");
  // The section ends at the first source line comment, which here comes before the procedures.
  EXPECT_EQ(sectionOf(module, "# Literals, each built once.", "# line "),
            "let literal = rtMakeVector([rtStr(\"a\"), rtKeyword(\"b\")])\n");
  EXPECT_NE(module.find("  result = literal\n"), std::string::npos) << module;
  // The literals come before the procedures that use them.
  EXPECT_LT(module.find("let literal ="), module.find("proc f(): RtVal ="));
}

TEST(SemanticForms, ReaderShorthandsBecomeTheirForms) {
  // The parameter of #(+ % 1) has a name generated by the reader, which reaches Nim as p1_1_hash.
  // In the second row the program defines inc, so @inc reads that variable, while the qualified
  // clojure.core/inc becomes the builtin call rtInc. In the last row the qualified fn is treated
  // as the plain form.
  const TranslationCase cases[] = {
      // #() is fn*, which is fn.
      {"(println (#(+ % 1) 2))",
       "  block:\n"
       "    proc fn_make(): RtVal =\n"
       "      proc fn(args: openArray[RtVal]): RtVal =\n"
       "        let p1_1_hash = args[0]\n"
       "        result = rtAdd(p1_1_hash, rtInt(1), 65548)\n"
       "      result = rtFn(\"user/fn\", 1, fn)\n"
       "    let tmp = fn_make()\n"
       "    discard rtPrintln(rtCall(tmp, [rtInt(2)], 65546), 65537)\n"},
      // @x is (clojure.core/deref x); clojure.core/NAME is the builtin even
      // where the program defines NAME.
      {"(def inc 1) (println @inc (clojure.core/inc 1))",
       "  inc = rtInt(1)\n"
       "  discard rtPrintln(rtDeref(inc, 65558), rtInc(rtInt(1), 65563), 65549)\n"},
      {"((clojure.core/fn [x] x) 1)",
       "  block:\n"
       "    proc fn_make(): RtVal =\n"
       "      proc fn(args: openArray[RtVal]): RtVal =\n"
       "        let x = args[0]\n"
       "        result = x\n"
       "      result = rtFn(\"user/fn\", 1, fn)\n"
       "    let tmp = fn_make()\n"
       "    discard rtCall(tmp, [rtInt(1)], 65537)\n"},
  };
  for (const TranslationCase& row : cases) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(bodyOf(row.source), row.body);
  }
}

// #'x and (var x) name the same var and share x_var. Each var holds a procedure that fetches the
// value instead of the value itself: the vars are built when the module starts, before programBody
// has assigned x.
TEST(SemanticForms, VarsAreOnePerName) {
  const std::string module = moduleOf("(def x 1) (defn f [] 2) (println #'x #'f (var x) #'inc)");
  EXPECT_EQ(sectionOf(module, "# Literals, each built once.", "proc f(): RtVal ="),
            "let x_var = rtVar(\"user/x\", proc (): RtVal = x)\n"
            "let f_var = rtVar(\"user/f\", proc (): RtVal = f_fn)\n"
            "let inc_var = rtVar(\"clojure.core/inc\", proc (): RtVal = rtBuiltin(\"inc\"))\n");
  // Four arguments but three vars: x_var stands in the first and the third place.
  EXPECT_NE(module.find("rtPrintln([x_var, f_var, x_var, inc_var], "), std::string::npos) << module;
}

struct NameCase {
  std::string_view clojure;
  std::string_view nim;
};

TEST(SemanticNames, ReadableCandidates) {
  // Nim identifiers may not begin or end with an underscore or hold two in a row, so a--b becomes
  // a_b and __a__ becomes a. A name with nothing left, such as _, becomes v. An arrow is spelled
  // out as "to", with an underscore only where something precedes it: c_to_f, but to_x.
  const NameCase cases[] = {
      {"fib", "fib"},    {"my-var", "my_var"}, {"even?", "even_p"}, {"swap!", "swap_bang"}, {"c->f", "c_to_f"},
      {"-main", "main"}, {"->x", "to_x"},      {"a--b", "a_b"},     {"x'", "x_prime"},      {"+", "plus"},
      {"<=", "lt_eq"},   {"_", "v"},           {"__a__", "a"},      {".5x", "dot_5x"},      {"*out*", "star_out_star"},
  };
  for (const NameCase& row : cases) {
    SCOPED_TRACE(row.clojure);
    EXPECT_EQ(test_support::nimCandidate(row.clojure), row.nim);
  }
}

TEST(SemanticNames, DistinctUnderNimStyleInsensitivity) {
  // Nim compares the first letter exactly and ignores case and underscores in the others. So a_b,
  // aB and ab all clash with the first a_b and get the suffixes 2, 3 and 4, while AB differs in
  // its first letter and stays.
  semantic::NimNames names;
  const std::string_view clojure[] = {"a-b",   "a_b",    "aB",    "ab",    "AB",   "a-b?", "proc", "result",
                                      "rtAdd", "rt-nil", "RtVal", "-main", "main", "x",    "x",    "x2"};
  std::vector<std::string> given;
  for (std::string_view name : clojure) given.push_back(names.global(name));
  // The suffixed names must be free as well: the second x takes x_2, which to Nim equals x2, so x2
  // has to become x2_2. The words proc and result and the name main are taken from the start,
  // hence main_2 for the first -main. Names that begin like the runtime's own get the prefix u_.
  const std::vector<std::string> expected = {"a_b",    "a_b_2",    "aB_3",    "ab_4",     "AB",      "a_b_p",
                                             "proc_2", "result_2", "u_rtAdd", "u_rt_nil", "u_RtVal", "main_2",
                                             "main_3", "x",        "x_2",     "x2_2"};
  EXPECT_EQ(given, expected);
  std::vector<std::string> normalised;
  // Compares the names as Nim sees them. Two different spellings could still be one identifier,
  // which the list of expected texts alone would not show.
  for (const std::string& name : given) normalised.push_back(semantic::nimNormalised(name));
  for (std::size_t i = 0; i < normalised.size(); ++i) {
    for (std::size_t j = i + 1; j < normalised.size(); ++j) EXPECT_NE(normalised[i], normalised[j]) << i << " " << j;
    // No name may begin with rt in either case of the r. Setting bit 0x20 turns R into r; the t
    // needs no such step, since normalising lowers the letters after the first.
    EXPECT_FALSE(normalised[i].size() >= 2 && (normalised[i][0] | 0x20) == 'r' && normalised[i][1] == 't')
        << normalised[i];
  }
}

TEST(SemanticNames, LocalsAreDistinctWithinTheirProcedureAndFromTheModule) {
  // Module names last for the whole object, while local names are forgotten at newProcedure. The
  // calls build on each other, so their order matters.
  semantic::NimNames names;
  EXPECT_EQ(names.global("f"), "f");
  EXPECT_EQ(names.local("x"), "x");
  EXPECT_EQ(names.local("x"), "x_2");
  EXPECT_EQ(names.local("f"), "f_2");  // never hides a module name
  names.newProcedure();
  // The earlier x and x_2 belonged to the previous procedure, so the plain name is free again.
  EXPECT_EQ(names.local("x"), "x");
  EXPECT_EQ(names.global("x"), "x_2");  // nor is hidden by a local of the current procedure
  names.newProcedure();
  // Still free, because the module's name for x is x_2 and not x.
  EXPECT_EQ(names.local("x"), "x");
  EXPECT_EQ(names.local("x_2"), "x_2_2");  // the module has x_2
}

TEST(SemanticLiterals, NimTexts) {
  struct Case {
    // Owns its text because the helpers below return temporaries; expected can be a view, since it
    // refers to string literals.
    std::string text;
    std::string_view expected;
  };
  auto str = [](std::string_view bytes) {
    std::string out;
    semantic::appendNimString(out, bytes);
    return out;
  };
  auto flt = [](double value) {
    std::string out;
    appendFloatLiteral(out, value);
    return out;
  };
  // Quotes, backslashes, newlines and tabs get their short escapes, and other control bytes, 0x7F
  // among them, become \x with two capital hex digits. The bytes of UTF-8 text pass through
  // unchanged. A double keeps its sign even at zero, and the infinities and NaN use Nim's names
  // for them, since they have no digits.
  const Case cases[] = {
      {str("a\"b\\c\n"
           "d\te"),
       "\"a\\\"b\\\\c\\n"
       "d\\te\""},
      {str(std::string_view("\r\x01\x7f", 3)), "\"\\x0D\\x01\\x7F\""},
      {str("caf\xC3\xA9"), "\"caf\xC3\xA9\""},
      {flt(1.5), "1.5"},
      {flt(-0.0), "-0.0"},
      {flt(1e17), "1e+17"},
      {flt(1.0 / 0.0), "Inf"},
      {flt(-1.0 / 0.0), "NegInf"},
      {flt(0.0 / 0.0), "NaN"},
  };
  for (const Case& row : cases) EXPECT_EQ(row.text, row.expected);
}

TEST(SemanticLiterals, LargeConstantsAreBuiltFromADescription) {
  // Each zero comes with a space before it, so the result can be appended directly to other
  // elements.
  auto zeros = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " 0";
    return text;
  };
  // A constant of 63 values stays a call; one of 64 is described, every
  // kind of value in its own form (a double by its bits), quoted forms as
  // data.
  EXPECT_NE(moduleOf("(println [" + zeros(63) + "])").find("rtMakeVector([rtInt(0), "), std::string::npos);
  // Fourteen values are written out and fifty zeros added, which makes exactly the 64 needed for a
  // description. The quoted list counts as one value.
  const std::string described =
      moduleOf("(println [1 -2 3.5 \"a\\\"b\" :k nil true false \\x 1N 1/2 1.5M 'x '(y [z] #{} {:a 1})" + zeros(50) + "])");
  // Texts and collections carry their length, then a colon: a"b is s3, since the backslash belongs
  // to the Nim string and not to the value. A map counts keys and values, so {:a 1} is m2, and the
  // empty set is h0. The double 3.5 is written as its bits, 400c000000000000.
  std::string expected =
      "rtLiteral(\"v64:i1;i-2;d400c000000000000s3:a\\\"bk1:kntfc120;B1:1r1:1r1:2D3:1.5y1:xl4:y1:yv1:y1:zh0:m2:k1:ai1;";
  for (int i = 0; i < 50; ++i) expected += "i0;";
  EXPECT_NE(described.find(expected + "\")"), std::string::npos) << described;
  std::string symbols;
  // Sixty-four equal symbols check that repeated elements are each written out, and that a quoted
  // list is described like a vector.
  for (int i = 0; i < 64; ++i) symbols += " s";
  std::string list = "rtLiteral(\"l64:";
  for (int i = 0; i < 64; ++i) list += "y1:s";
  EXPECT_NE(moduleOf("(println '(" + symbols + "))").find(list + "\")"), std::string::npos);
  // What is not constant stays code, a name or a call in it; a constant
  // large enough inside is still described, and one with a regex is not,
  // since each regex literal is a pattern of its own.
  const std::string mixed =
      moduleOf("(def a 1)\n(println [a" + zeros(63) + "] [(inc 1)" + zeros(63) + "] [a [" + zeros(64) + "]])");
  EXPECT_NE(mixed.find("rtLiteral(\"v64:i0;"), std::string::npos);
  // The first description found is also the last rtLiteral call, so there is exactly one. The
  // check before it is needed: with none at all, both searches would give npos and agree.
  EXPECT_EQ(mixed.find("rtLiteral(\"v64:i0;"), mixed.rfind("rtLiteral(\""));
  EXPECT_EQ(moduleOf("(println [#\"x\"" + zeros(64) + "])").find("rtLiteral("), std::string::npos);
}

TEST(SemanticModule, TheSourceFileIsNamedWithoutItsControlBytes) {
  const ReadResult read = readAll("(println 1)");
  // A raw newline in the name would end the Nim comment on the first line and leave quit(1) as a
  // statement of its own.
  const std::string module = emitSemanticProgram(read.forms, "p\nquit(1)\r\x1b.clj", "(println 1)");
  // Each control byte is shown as \x and two hex digits, so the whole name stays on the first
  // line.
  EXPECT_EQ(module.substr(0, module.find('\n')), "# Generated by pellux build from p\\x0aquit(1)\\x0d\\x1b.clj");
  // Inside the Nim string the backslash is doubled, so the running program receives the same
  // visible \x0a as the comment and not a newline.
  EXPECT_NE(module.find("rtRunProgram(\"p\\\\x0aquit(1)\\\\x0d\\\\x1b.clj\", programBody)"), std::string::npos);
}

TEST(SemanticLiterals, PositionCodesFollowTheErrorReportsLines) {
  const semantic::SourceLines lines(
      "ab\n"
      "cd\r\n"
      "ef\rgh");
  EXPECT_EQ(lines.positionCode(0), 65536u + 1);
  EXPECT_EQ(lines.positionCode(4), 2 * 65536u + 2);
  EXPECT_EQ(lines.positionCode(7), 3 * 65536u + 1);
  EXPECT_EQ(lines.positionCode(10), 4 * 65536u + 1);
  // Past line 32767 or column 65535: line * 2^32 + column, which the
  // short form never reaches.
  const std::string longLine(70000, ' ');
  const semantic::SourceLines wide(longLine);
  // Offset 65534 is column 65535, the last the short form can hold. One column more would carry
  // into the line part.
  EXPECT_EQ(wide.positionCode(65534), 65536u + 65535);
  EXPECT_EQ(wide.positionCode(69999), (std::uint64_t{1} << 32) + 70000);
  const std::string manyLines = std::string(32767, '\n') + "x\ny";
  const semantic::SourceLines tall(manyLines);
  EXPECT_EQ(tall.positionCode(32766), 32767 * 65536u + 1);
  EXPECT_EQ(tall.positionCode(32767), (std::uint64_t{32768} << 32) + 1);
  EXPECT_EQ(tall.positionCode(32769), (std::uint64_t{32769} << 32) + 1);
  std::string text;
  // A short code is written as a bare number and a long one inside RtPos(...). The long example is
  // 32768 * 2^32 + 1 = 140737488355329.
  semantic::appendNimPosition(text, 65537);
  text += ' ';
  semantic::appendNimPosition(text, (std::uint64_t{32768} << 32) + 1);
  EXPECT_EQ(text, "65537 RtPos(140737488355329)");
}

}  // namespace
}  // namespace pellux
