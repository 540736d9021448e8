// The reader of `build` and `exec`: one table per syntax, each with the
// forms it reads and the errors it raises. The expected texts are what
// Clojure 1.11.1 reads (`read` on a LineNumberingPushbackReader in namespace
// user, printed with `pr`), and its messages, except where a test says
// otherwise.
#include <gtest/gtest.h>

#include <string>

#include "printers.hpp"
#include "reader/literal_keys.hpp"
#include "reader/reader.hpp"

namespace pellux {
namespace {

// Each form as "kind printed", joined by " | ".
std::string describeAll(std::string_view text, ClojureReadOptions options = {}) {
  // Errors are left to the caller. The whole text is read before the first form is described, so a
  // text that fails anywhere gives no partial description.
  const ReadResult result = readClojure(text, options);
  std::string out;
  for (const CljVal& form : result.forms) {
    // Written before each form but the first, so a text without forms gives an empty string, as
    // the rows for a lone discard and a lone comment expect.
    if (!out.empty()) out += " | ";
    // The kind separates forms whose printed text is the same, such as the value nil and a symbol
    // that merely has that name.
    out += kindName(form.kind);
    out += ' ';
    out += clojure::printedReadably(form);
  }
  return out;
}

// One text and the description of all its forms together. Each row is read by a call of its own,
// so namespaces and generated names start afresh from row to row.
struct ReadCase {
  std::string_view source;
  std::string_view forms;
};

// One text and the error it must raise. Both texts are views, so a row built from a std::string
// needs that string alive and unchanged until expectFailures returns.
struct FailCase {
  std::string_view source;
  std::string_view message;
  // Counted from zero in the source. It marks the place the error is blamed on, which need not be
  // where reading stopped: an unterminated string is blamed on its opening quote.
  std::uint32_t offset;
};

// Checks every row even when an earlier one fails. The trace puts the row's source into each
// failure message, since all rows share the same assertion line.
void expectReads(std::span<const ReadCase> cases, ClojureReadOptions options = {}) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.source);
    try {
      EXPECT_EQ(describeAll(c.source, options), c.forms);
    } catch (const PelluxError& error) {
      // An escaping exception would end the whole test at this row. Turned into a non-fatal
      // failure, it lets the loop go on to the next one.
      ADD_FAILURE() << "raised " << error.what();
    }
  }
}

// A row passes when describeAll raises a ReaderError with this very message and offset. Another
// type of exception is not caught here, so it leaves the loop and fails the test with the later
// rows unchecked.
void expectFailures(std::span<const FailCase> cases, ClojureReadOptions options = {}) {
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.source);
    try {
      describeAll(c.source, options);
      ADD_FAILURE() << "read without an error";
    } catch (const ReaderError& error) {
      EXPECT_EQ(std::string_view(error.what()), c.message);
      EXPECT_EQ(error.offset(), c.offset);
    }
  }
}

// Integers become ckInt while they fit a signed 64-bit long and ckBigInt beyond it:
// 9223372036854775807 is the last ckInt, and one more prints with an N. An N written in the source
// gives a ckBigInt whatever the size.
TEST(ClojureReader, Numbers) {
  // A leading 0 means octal, so 017 is 1*8+7 = 15. In radix form letters are digits: 36rZZ is
  // 35*36+35 = 1295, and the N of 36rN is the digit 23, not a suffix. Ratios are reduced, and 4/2
  // comes out as the integer 2. Decimals with M keep their scale, so 100E-2M is 1.00M.
  const ReadCase cases[] = {
      {"42 -7 +7 0 -0", "ckInt 42 | ckInt -7 | ckInt 7 | ckInt 0 | ckInt 0"},
      {"9223372036854775807 -9223372036854775808", "ckInt 9223372036854775807 | ckInt -9223372036854775808"},
      {"9223372036854775808", "ckBigInt 9223372036854775808N"},
      {"-9223372036854775809", "ckBigInt -9223372036854775809N"},
      {"123456789012345678901234567890", "ckBigInt 123456789012345678901234567890N"},
      {"1N 0N -0N 00N -5N", "ckBigInt 1N | ckBigInt 0N | ckBigInt 0N | ckBigInt 0N | ckBigInt -5N"},
      {"0x1F -0x1F +0x10 0X1f 0x1fN", "ckInt 31 | ckInt -31 | ckInt 16 | ckInt 31 | ckBigInt 31N"},
      {"0xFFFFFFFFFFFFFFFF", "ckBigInt 18446744073709551615N"},
      {"017 -017 00", "ckInt 15 | ckInt -15 | ckInt 0"},
      {"2r1010 -2r101 36rZZ 36rzz 10r99 2R11", "ckInt 10 | ckInt -5 | ckInt 1295 | ckInt 1295 | ckInt 99 | ckInt 3"},
      {"36rN", "ckInt 23"},
      {"1/2 2/4 -2/4 +2/4 007/14", "ckRatio 1/2 | ckRatio 1/2 | ckRatio -1/2 | ckRatio 1/2 | ckRatio 1/2"},
      {"4/2 0/5 -0/5 -9223372036854775808/1", "ckInt 2 | ckInt 0 | ckInt 0 | ckInt -9223372036854775808"},
      // A part beyond a long makes the whole quotient a big integer.
      {"20000000000000000000/2", "ckBigInt 10000000000000000000N"},
      {"99999999999999999999999/33333333333333333333333", "ckBigInt 3N"},
      {"1/99999999999999999999999", "ckRatio 1/99999999999999999999999"},
      {"1e5 1.5E-3 1E-05 1e+5 1. 1.e5 01.5 09.5", "ckFloat 100000.0 | ckFloat 0.0015 | ckFloat 1.0E-5 | ckFloat 100000.0 | "
                                             "ckFloat 1.0 | ckFloat 100000.0 | ckFloat 1.5 | ckFloat 9.5"},
      {"1e400 -1e400 1e-400", "ckFloat ##Inf | ckFloat ##-Inf | ckFloat 0.0"},
      {"1.5M 1M -0M +1.5M -1.50M", "ckBigDec 1.5M | ckBigDec 1M | ckBigDec 0M | ckBigDec 1.5M | ckBigDec -1.50M"},
      {"1e3M 0.00000001M 100E-2M 1.5E+3M 0.000001M", "ckBigDec 1E+3M | ckBigDec 1E-8M | ckBigDec 1.00M | "
                                                    "ckBigDec 1.5E+3M | ckBigDec 0.000001M"},
      {"##Inf ##-Inf ##NaN ## Inf", "ckFloat ##Inf | ckFloat ##-Inf | ckFloat ##NaN | ckFloat ##Inf"},
      // A number runs to the next macro character, a symbol's does not.
      {"1#{2} 1'a 1%", "ckInt 1 | ckSet #{2} | ckInt 1 | ckList (quote a) | ckInt 1 | ckSymbol %"},
      {".5 +.5 -.5 - + -a", "ckSymbol .5 | ckSymbol +.5 | ckSymbol -.5 | ckSymbol - | ckSymbol + | ckSymbol -a"},
  };
  expectReads(cases);
  // 09 fails because 9 is no octal digit, although 09.5 above is a valid decimal. The radix must
  // lie in 2 to 36. A bad digit is reported with its radix, except for radix 10, where the message
  // stops after the quoted digits.
  const FailCase failures[] = {
      {"09", "Invalid number: 09", 0},
      {"(x 1.2.3)", "Invalid number: 1.2.3", 3},
      {"09N", "Invalid number: 09N", 0},
      {"0x", "Invalid number: 0x", 0},
      {"0x1.5", "Invalid number: 0x1.5", 0},
      {"1abc", "Invalid number: 1abc", 0},
      {"1-2", "Invalid number: 1-2", 0},
      {"1/2/3", "Invalid number: 1/2/3", 0},
      {"1/-2", "Invalid number: 1/-2", 0},
      {"1.5/2", "Invalid number: 1.5/2", 0},
      {"1/2N", "Invalid number: 1/2N", 0},
      {"1.5e", "Invalid number: 1.5e", 0},
      {"0r0", "Invalid number: 0r0", 0},
      {" 1/0", "Divide by zero", 1},
      {"0/0", "Divide by zero", 0},
      {"37r1", "Radix out of range", 0},
      {"1r0", "Radix out of range", 0},
      {"2r2", "For input string: \"2\" under radix 2", 0},
      {"2r1N", "For input string: \"1N\" under radix 2", 0},
      {"10r9A", "For input string: \"9A\"", 0},
      {"##foo", "Unknown symbolic value: ##foo", 0},
      {"##1", "Invalid token: ##1", 0},
      {"##[1]", "Invalid token: ##[1]", 0},
      {"##", "EOF while reading", 0},
  };
  expectFailures(failures);
}

TEST(ClojureReader, Characters) {
  // The octal \o101 is 64+1 = 65, the letter A. \o7 is the control character 7, which prints as
  // its raw byte after the backslash, hence the C++ escape in the expected text.
  const ReadCase cases[] = {
      {"\\a \\Z \\( \\\\ \\;", "ckChar \\a | ckChar \\Z | ckChar \\( | ckChar \\\\ | ckChar \\;"},
      {"\\newline \\space \\tab \\return \\backspace \\formfeed",
       "ckChar \\newline | ckChar \\space | ckChar \\tab | ckChar \\return | ckChar \\backspace | ckChar \\formfeed"},
      {"\\u00e9 \\u0041 \\o101 \\o7 \\u \\o", "ckChar \\é | ckChar \\A | ckChar \\A | ckChar \\\a | ckChar \\u | ckChar \\o"},
      {"\\é", "ckChar \\é"},
      {"[\\a]", "ckVector [\\a]"},
      // A character ends at a terminating macro character, as a token does.
      {"\\a\"b\"", "ckChar \\a | ckString \"b\""},
  };
  expectReads(cases);
  // A character is one UTF-16 unit, so an emoji, which needs two, is refused, and so is half of a
  // surrogate pair. Octal stops at 377, which is 255; \o400 would be 256. Four octal digits fail
  // on their number before their value matters.
  const FailCase failures[] = {
      {"\\ab", "Unsupported character: \\ab", 0},
      {"x \\space1", "Unsupported character: \\space1", 2},
      {"\\\xF0\x9F\x98\x80", "Unsupported character: \\\xF0\x9F\x98\x80", 0},
      {"\\u00e", "Invalid unicode character: \\u00e", 0},
      {"\\u00e9x", "Invalid unicode character: \\u00e9x", 0},
      {"\\u00eg", "Invalid digit: g", 0},
      {"\\ud800", "Invalid character constant: \\ud800", 0},
      {"\\o1011", "Invalid octal escape sequence length: 4", 0},
      {"\\o400", "Octal escape sequence must be in range [0, 377].", 0},
      {"\\o8", "Invalid digit: 8", 0},
      {"\\", "EOF while reading character", 0},
  };
  expectFailures(failures);
}

// The check with a NUL stands apart from the table because a view made from a literal ends at the
// first NUL. Its expected text is therefore put together from counted pieces: the first 12 bytes
// run from ckString through the byte 1.
TEST(ClojureReader, Strings) {
  const ReadCase cases[] = {
      {"\"plain\" \"\"", "ckString \"plain\" | ckString \"\""},
      {R"("\t\r\n\b\f\"\\")", R"(ckString "\t\r\n\b\f\"\\")"},
      {R"("caf\u00e9")", "ckString \"café\""},
      {R"("\377")", "ckString \"ÿ\""},
      // A surrogate pair is one character; one alone is written "?".
      {R"("\uD83D\uDE00 \ud83d")", "ckString \"\xF0\x9F\x98\x80 ?\""},
      {"\"a\nb\"", R"(ckString "a\nb")"},
      {"\"caf\xC3\xA9\"", "ckString \"café\""},
  };
  // The octal escape's NUL is a byte of the text itself.
  EXPECT_EQ(describeAll(R"("\101\1\0")"), std::string("ckString \"A\x01", 12) + std::string(1, '\0') + "\"");
  expectReads(cases);
  // A bad escape is blamed on its backslash, an unterminated string on its opening quote. After an
  // octal digit, another escape or the closing quote ends the number, as in \1\0, but a letter or
  // an 8 is an error and not the next character of the string.
  const FailCase failures[] = {
      {R"("a\q")", "Unsupported escape character: \\q", 2},
      {R"("\8")", "Invalid digit: 8", 1},
      {R"("\18")", "Invalid digit: 8", 1},
      {R"("\1a")", "Invalid digit: a", 1},
      {R"("\400")", "Octal escape sequence must be in range [0, 377].", 1},
      {R"("\u00e")", "Invalid character length: 3, should be: 4", 1},
      {R"("\u00eg")", "Invalid digit: g", 1},
      {R"("\ug")", "Invalid unicode escape: \\ug", 1},
      {"(a \"abc", "EOF while reading string", 3},
      {"\"\\", "EOF while reading string", 0},
  };
  expectFailures(failures);
}

// Keys and elements are compared by value: a vector equals a list with the same elements, and 1
// equals 1N but neither 1.0 nor 1M. Two regexes are different keys even when their patterns are
// the same.
TEST(ClojureReader, Collections) {
  const ReadCase cases[] = {
      {"(1 2) [1 2] {:a 1, :b 2} #{1 2} () [] {} #{}",
       "ckList (1 2) | ckVector [1 2] | ckMap {:a 1, :b 2} | ckSet #{1 2} | ckList () | ckVector [] | ckMap {} | "
       "ckSet #{}"},
      {"[1,2,,3]", "ckVector [1 2 3]"},
      {"(a)(b)", "ckList (a) | ckList (b)"},
      {"{[1] {:a #{2}}}", "ckMap {[1] {:a #{2}}}"},
      // Equal only in Clojure's sense of numbers of one category.
      {"{1 1 1.0 2} #{1 1M} #{1/2 0.5}", "ckMap {1 1, 1.0 2} | ckSet #{1 1M} | ckSet #{1/2 0.5}"},
      {"{#\"a\" 1 #\"a\" 2}", "ckMap {#\"a\" 1, #\"a\" 2}"},
  };
  expectReads(cases);
  // A duplicate is blamed on the second key, even in rows whose message names the first. The key
  // is shown in its plain text, so "a" gives a, nil gives null and 1N gives 1, but inside a
  // collection its parts keep their readable form.
  const FailCase failures[] = {
      {"{:a 1 :a 2}", "Duplicate key: :a", 6},
      {"#{1 1}", "Duplicate key: 1", 4},
      {"#{1 1N}", "Duplicate key: 1", 4},
      {"#{0.0 -0.0}", "Duplicate key: -0.0", 6},
      {"#{##NaN ##NaN}", "Duplicate key: NaN", 8},
      {"{##Inf 1 ##Inf 2}", "Duplicate key: Infinity", 9},
      {"{1e10 1 1e10 2}", "Duplicate key: 1.0E10", 8},
      {"#{1/2 2/4}", "Duplicate key: 1/2", 6},
      {"#{\"a\" \"a\"}", "Duplicate key: a", 6},
      {"#{\\a \\a}", "Duplicate key: a", 5},
      {"{nil 1 nil 2}", "Duplicate key: null", 7},
      {"#{(rand) (rand)}", "Duplicate key: (rand)", 9},
      {"#{{:a 1} {:a 1}}", "Duplicate key: {:a 1}", 9},
      {"{[\"a\\nb\" 1.0E10 \\a 1N ##Inf] 1 [\"a\\nb\" 1e10 \\a 1 ##Inf] 2}",
       "Duplicate key: [\"a\\nb\" 1.0E10 \\a 1N ##Inf]", 31},
      // A small map names the first of the two keys, a large one and a set
      // the second.
      {"{[1 2] 1 (1 2) 2}", "Duplicate key: [1 2]", 9},
      {"#{[1 2] (1 2)}", "Duplicate key: (1 2)", 8},
      {"{1.0M 1 1.00M 2}", "Duplicate key: 1.0", 8},
      {"#{1.0M 1.00M}", "Duplicate key: 1.00", 7},
      {"{[1 2] 1 (1 2) 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9}", "Duplicate key: (1 2)", 9},
      {"{1 2 3}", "Map literal must contain an even number of forms", 0},
      {"(1 2", "EOF while reading, starting at line 1", 0},
      {"\n[1\n{1 2", "EOF while reading, starting at line 3", 4},
      {"#{1 2", "EOF while reading, starting at line 1", 0},
      {"(a ; )", "EOF while reading, starting at line 1", 0},
      {")", "Unmatched delimiter: )", 0},
      {"(1]", "Unmatched delimiter: ]", 2},
      {"[1}", "Unmatched delimiter: }", 2},
  };
  expectFailures(failures);
}

// Duplicates must still be found among 5000 entries. The repeated set element is a list, while its
// earlier equal is a vector, so whatever lookup is used has to treat the two alike at this size
// too.
TEST(ClojureReader, LargeSetsAndMapsFindTheirDuplicates) {
  std::string set = "#{";
  std::string map = "{";
  for (int i = 0; i < 5000; ++i) {
    set += "[" + std::to_string(i) + " \"s\"] ";
    map += ":k" + std::to_string(i) + " " + std::to_string(i) + " ";
  }
  // The closing brace goes onto a copy, so the open text can be used again below with a repeated
  // entry at its end.
  const std::string wholeSet = set + "}";
  const std::string wholeMap = map + "}";
  EXPECT_EQ(readClojure(wholeSet).forms[0].items().size(), 5000u);
  EXPECT_EQ(readClojure(wholeMap).forms[0].pairs().size(), 5000u);
  // The repeat is appended directly to the open text, so its offset is exactly that text's length.
  // These strings need names because the rows below only view them.
  const std::string repeatedInSet = set + "(4321 \"s\")}";
  const std::string repeatedInMap = map + ":k17 0}";
  const FailCase failures[] = {
      {repeatedInSet, "Duplicate key: (4321 \"s\")", static_cast<std::uint32_t>(set.size())},
      {repeatedInMap, "Duplicate key: :k17", static_cast<std::uint32_t>(map.size())},
  };
  expectFailures(failures);
}

TEST(ClojureReader, WhitespaceCommentsAndDiscards) {
  // In #_#_ 1 2 3 the inner discard drops 1, which leaves 2 as the form the outer one drops, so 3
  // remains. The last row's separators are the control character 1C and the ideographic space
  // U+3000, three bytes in UTF-8; both count as whitespace.
  const ReadCase cases[] = {
      {"1 ; two\n3", "ckInt 1 | ckInt 3"},
      {"#_ 1 2", "ckInt 2"},
      {"#_#_ 1 2 3", "ckInt 3"},
      {"(1 #_ 2) [#_ 1]", "ckList (1) | ckVector []"},
      {"#! a comment\nx", "ckSymbol x"},
      {"a #! b\nc", "ckSymbol a | ckSymbol c"},
      {"#_ x", ""},
      {"; only a comment", ""},
      {"\x1C x\xE3\x80\x80y", "ckSymbol x | ckSymbol y"},
  };
  expectReads(cases);
  // A discard needs a form before the closing delimiter, so in (#_) the parenthesis is the error.
  // Discarded forms do not count toward a map's pairs: {:a #_ 1} is left with one form.
  const FailCase failures[] = {
      {"(#_)", "Unmatched delimiter: )", 3},
      {"{:a #_ 1}", "Map literal must contain an even number of forms", 0},
      {"#_", "EOF while reading", 0},
      {"#", "EOF while reading character", 0},
  };
  expectFailures(failures);
}

// A double colon resolves while reading: ::k takes the current namespace, which is user until an
// ns form earlier in the same text changes it, and ::str/k needs an alias set up by such a form.
TEST(ClojureReader, SymbolsAndKeywords) {
  const ReadCase cases[] = {
      {"nil true false", "ckNil nil | ckBool true | ckBool false"},
      {"a-b? a#b a'b ->x .foo .. a. / * +'", "ckSymbol a-b? | ckSymbol a#b | ckSymbol a'b | ckSymbol ->x | "
                                             "ckSymbol .foo | ckSymbol .. | ckSymbol a. | ckSymbol / | "
                                             "ckSymbol * | ckSymbol +'"},
      {"str/join clojure.core// a/b/c x.y/z", "ckSymbol str/join | ckSymbol clojure.core// | ckSymbol a/b/c | "
                                              "ckSymbol x.y/z"},
      {"café", "ckSymbol café"},
      {":a :a/b :1 :.a :a#b", "ckKeyword :a | ckKeyword :a/b | ckKeyword :1 | ckKeyword :.a | ckKeyword :a#b"},
      {"::k", "ckKeyword :user/k"},
      {"(ns my.app (:require [clojure.string :as str])) ::k ::str/k",
       "ckList (ns my.app (:require [clojure.string :as str])) | ckKeyword :my.app/k | ckKeyword :clojure.string/k"},
      // Delimiters end tokens; # ' and % inside a token do not.
      {"a@b a~b a\\b a\"b\"", "ckSymbol a | ckList (clojure.core/deref b) | ckSymbol a | "
                              "ckList (clojure.core/unquote b) | ckSymbol a | ckChar \\b | ckSymbol a | ckString \"b\""},
  };
  expectReads(cases);
  // The name after a slash may not begin with a digit, though a keyword without a namespace may,
  // as :1 shows above. The alias str is unknown in the last row because that text has no ns form.
  const FailCase failures[] = {
      {":", "Invalid token: :", 0},
      {"::", "Invalid token: ::", 0},
      {":a:", "Invalid token: :a:", 0},
      {"a::b", "Invalid token: a::b", 0},
      {"a/", "Invalid token: a/", 0},
      {"a/1", "Invalid token: a/1", 0},
      {":a/1", "Invalid token: :a/1", 0},
      {"(x ::str/k)", "Invalid token: ::str/k", 3},
  };
  expectFailures(failures);
}

TEST(ClojureReader, ReaderMacros) {
  // The reader does not check what it wraps, so #'1 becomes (var 1). In #:a{...} plain keyword and
  // symbol keys get the prefix a, :_/c loses its underscore and becomes :c, and keys that already
  // have a namespace or are strings stay as they are.
  const ReadCase cases[] = {
      {"'x '(1 2) ' x", "ckList (quote x) | ckList (quote (1 2)) | ckList (quote x)"},
      {"@x @(f)", "ckList (clojure.core/deref x) | ckList (clojure.core/deref (f))"},
      {"#'x #'1", "ckList (var x) | ckList (var 1)"},
      {"~x ~@x", "ckList (clojure.core/unquote x) | ckList (clojure.core/unquote-splicing x)"},
      {"#\"a\\d+\" #\"\\\"\"", "ckRegex #\"a\\d+\" | ckRegex #\"\\\"\""},
      // Metadata is read and dropped.
      {"^:a x ^{:a 1} [1] ^String s ^\"T\" t #^:a y ^:a ^:b z", "ckSymbol x | ckVector [1] | ckSymbol s | "
                                                               "ckSymbol t | ckSymbol y | ckSymbol z"},
      {"(def ^:private x 1)", "ckList (def x 1)"},
      {"#:a{:b 1 :_/c 2 d 3 :e/f 4 \"s\" 5}", "ckMap {:a/b 1, :c 2, a/d 3, :e/f 4, \"s\" 5}"},
      {"#::{:b 1} #:: {:c 2}", "ckMap {:user/b 1} | ckMap {:user/c 2}"},
  };
  expectReads(cases);
  // Metadata errors point at the part that is wrong: the target in ^:a 1, the metadata itself in
  // ^1 x. Duplicates in a namespaced map are judged after the prefix is added, so the message
  // names :a/b.
  const FailCase failures[] = {
      {"'", "EOF while reading", 0},
      {"(a ')", "Unmatched delimiter: )", 4},
      {"@", "EOF while reading", 0},
      {"#'", "EOF while reading", 0},
      {"a^b", "EOF while reading", 1},
      {"^:a 1", "Metadata can only be applied to IMetas", 4},
      {"^:a :b", "Metadata can only be applied to IMetas", 4},
      {"^1 x", "Metadata must be Symbol,Keyword,String or Map", 1},
      {"#\"abc", "EOF while reading regex", 0},
      {"#<x>", "Unreadable form", 0},
      {"#foo 1", "No reader function for tag foo", 0},
      {"#1 2", "Reader tag must be a symbol", 1},
      {"#%", "EOF while reading", 0},
      {"#:{:a 1}", "Namespaced map must specify a valid namespace: null", 0},
      {"#: a{}", "Namespaced map must specify a namespace", 0},
      {"#::a{:b 1}", "Unknown auto-resolved namespace alias: a", 0},
      {"#:a/b{:c 1}", "Namespaced map must specify a valid namespace: a/b", 0},
      {"#:a [1]", "Namespaced map must specify a map", 0},
      {"#::{:a 1 :b}", "Namespaced map literal must contain an even number of forms", 0},
      {"#:a{:b 1 :b 2}", "Duplicate key: :a/b", 9},
  };
  expectFailures(failures);
}

// Generated parameters are numbered in the order they are first met, and gaps are filled
// afterwards. In #(+ %3) the third parameter gets 1, then the unused first and second get 2 and 3.
// Repeated uses share one name, and % is the same as %1.
TEST(ClojureReader, FunctionLiterals) {
  const ReadCase cases[] = {
      {"#(+ % %2)", "ckList (fn* [p1__1# p2__2#] (+ p1__1# p2__2#))"},
      {"#(+ %3)", "ckList (fn* [p1__2# p2__3# p3__1#] (+ p3__1#))"},
      {"#(+ %& %)", "ckList (fn* [p1__2# & rest__1#] (+ rest__1# p1__2#))"},
      {"#(% %1)", "ckList (fn* [p1__1#] (p1__1# p1__1#))"},
      {"#(do %&)", "ckList (fn* [& rest__1#] (do rest__1#))"},
      {"#(vector %0)", "ckList (fn* [] (vector p0__1#))"},
      {"#(vector %1.5)", "ckList (fn* [p1__1#] (vector p1__1#))"},
      {"#(vector %20)", "ckList (fn* [p1__2# p2__3# p3__4# p4__5# p5__6# p6__7# p7__8# p8__9# p9__10# p10__11# "
                        "p11__12# p12__13# p13__14# p14__15# p15__16# p16__17# p17__18# p18__19# p19__20# p20__1#] "
                        "(vector p20__1#))"},
      {"#(+ 1 2)", "ckList (fn* [] (+ 1 2))"},
      {"#((fn [] %))", "ckList (fn* [p1__1#] ((fn [] p1__1#)))"},
      // Outside #(), % begins a symbol.
      {"% %1 %&", "ckSymbol % | ckSymbol %1 | ckSymbol %&"},
  };
  expectReads(cases);
  // A malformed argument is blamed on itself, too many parameters on the whole literal. The row
  // with 2147483647 requires the limit to hold before lower parameters are filled in, since making
  // that many would exhaust memory.
  const FailCase failures[] = {
      {"#(#(+ %))", "Nested #()s are not allowed", 2},
      {"#(%x)", "arg literal must be %, %& or %integer", 2},
      {"#(vector %&x)", "arg literal must be %, %& or %integer", 9},
      {"#(vector %21)", "Can't specify more than 20 params", 0},
      {"#(vector %2147483647)", "Can't specify more than 20 params", 0},
      {"#(a", "EOF while reading, starting at line 1", 1},
  };
  expectFailures(failures);
}

// A syntax-quote is read as code that builds the form: plain and unquoted elements are each
// wrapped in a list call, spliced ones go into concat bare. Within one syntax-quote x# gives the
// same name each time; the next one gets a new number.
TEST(ClojureReader, SyntaxQuote) {
  // In ``a the inner quote is expanded first to (quote user/a), and the outer one then quotes that
  // list part by part. Special forms stay bare, core names get clojure.core, known Java classes
  // their package, and remaining plain names the current namespace.
  const ReadCase cases[] = {
      {"`(a b ~c ~@d)",
       "ckList (clojure.core/seq (clojure.core/concat (clojure.core/list (quote user/a)) "
       "(clojure.core/list (quote user/b)) (clojure.core/list c) d))"},
      {"`x# `[x# x#]",
       "ckList (quote x__1__auto__) | ckList (clojure.core/apply clojure.core/vector (clojure.core/seq "
       "(clojure.core/concat (clojure.core/list (quote x__2__auto__)) (clojure.core/list (quote x__2__auto__)))))"},
      {"`{:a ~b}", "ckList (clojure.core/apply clojure.core/hash-map (clojure.core/seq (clojure.core/concat "
                   "(clojure.core/list :a) (clojure.core/list b))))"},
      {"`#{a}", "ckList (clojure.core/apply clojure.core/hash-set (clojure.core/seq (clojure.core/concat "
                "(clojure.core/list (quote user/a)))))"},
      {"``a", "ckList (clojure.core/seq (clojure.core/concat (clojure.core/list (quote quote)) "
              "(clojure.core/list (quote user/a))))"},
      {"`(~@x) `()", "ckList (clojure.core/seq (clojure.core/concat x)) | ckList (clojure.core/list)"},
      {"`(a ~'b)", "ckList (clojure.core/seq (clojure.core/concat (clojure.core/list (quote user/a)) "
                   "(clojure.core/list (quote b))))"},
      // What each kind of symbol resolves to.
      {"`inc `if `fn `& `def `recur `let* `. `new `catch `import*",
       "ckList (quote clojure.core/inc) | ckList (quote if) | ckList (quote clojure.core/fn) | ckList (quote &) | "
       "ckList (quote def) | ckList (quote recur) | ckList (quote let*) | ckList (quote .) | ckList (quote new) | "
       "ckList (quote catch) | ckList (quote user/import*)"},
      {"`String `Math/abs `String. `Foo. `inc. `..", "ckList (quote java.lang.String) | ckList (quote "
                                                    "java.lang.Math/abs) | ckList (quote java.lang.String.) | "
                                                    "ckList (quote Foo.) | ckList (quote inc.) | ckList (quote ..)"},
      {"`str/join `clojure.string/join `a.b `.foo `*ns* `/", "ckList (quote str/join) | ckList (quote "
                                                            "clojure.string/join) | ckList (quote a.b) | ckList "
                                                            "(quote .foo) | ckList (quote clojure.core/*ns*) | "
                                                            "ckList (quote clojure.core//)"},
      {"`nil `true `\"s\" `1 `:k `\\a `#\"r\"", "ckList (quote nil) | ckList (quote true) | ckString \"s\" | "
                                              "ckInt 1 | ckKeyword :k | ckChar \\a | ckList (quote #\"r\")"},
  };
  expectReads(cases);
  const FailCase failures[] = {
      {"`~@x", "splice not in list", 1},
      {"`", "EOF while reading", 0},
  };
  expectFailures(failures);
}

TEST(ClojureReader, SyntaxQuoteExpansionsAreBounded) {
  // Each syntax-quote multiplies the size and the depth of what it quotes,
  // so nested ones grow exponentially.
  std::string wide = "```[";
  // By the expansions shown above, each a grows to 5 forms after one level, 27 after two and 147
  // after three. For 30000 elements that is about 4.4 million at the outermost quote, just past
  // the limit, so the error is at offset 0.
  for (int i = 0; i < 30000; ++i) wide += "a ";
  wide += "]";
  // Expansion works from the innermost quote, at position 39, outward. The five at 39 to 35 stay
  // within the depth limit and the sixth, at 34, exceeds it, which is why the error is not at the
  // start.
  const std::string nested = std::string(40, '`') + "(a b)";
  // A vector adds four levels of calls for each bracket: apply, seq, concat and list. The 300
  // brackets therefore reach about 1200 levels although the source itself is far less deep.
  const std::string deep = "`" + std::string(300, '[') + std::string(300, ']');
  // A list adds three levels for each parenthesis, so 50 become about 150 after the first quote
  // and about 450 after the second, still within the limit.
  const std::string fine = "``" + std::string(50, '(') + std::string(50, ')');
  const FailCase failures[] = {
      {wide, "Syntax-quote expansion too large: more than 4194304 forms", 0},
      {nested, "Nesting too deep: more than 1000 levels in the expansion of the syntax-quote at position 34", 34},
      {deep, "Nesting too deep: more than 1000 levels in the expansion of the syntax-quote at position 0", 0},
  };
  expectFailures(failures);
  EXPECT_EQ(readClojure(fine).forms.size(), 1u);
}

// Forms that change a namespace take effect on the text after them, so the order within a row
// matters. In the second row dec resolves to clojure.core before the defn and to foo after it.
TEST(ClojureReader, SyntaxQuoteFollowsTheNamespaceForms) {
  const ReadCase cases[] = {
      {"(ns foo (:require [clojure.set :as s] [clojure.string :refer [join]])) `s/x `join `inc `x",
       "ckList (ns foo (:require [clojure.set :as s] [clojure.string :refer [join]])) | "
       "ckList (quote clojure.set/x) | ckList (quote clojure.string/join) | ckList (quote clojure.core/inc) | "
       "ckList (quote foo/x)"},
      {"(ns foo (:refer-clojure :exclude [inc])) `inc `dec (defn dec [x] x) `dec",
       "ckList (ns foo (:refer-clojure :exclude [inc])) | ckList (quote foo/inc) | "
       "ckList (quote clojure.core/dec) | ckList (defn dec [x] x) | ckList (quote foo/dec)"},
      {"(require '[clojure.string :as str]) `str/x (alias 'q 'clojure.set) `q/y",
       "ckList (require (quote [clojure.string :as str])) | ckList (quote clojure.string/x) | "
       "ckList (alias (quote q) (quote clojure.set)) | ckList (quote clojure.set/y)"},
      {"(import 'java.util.Date '(java.io File)) `Date `File.",
       "ckList (import (quote java.util.Date) (quote (java.io File))) | ckList (quote java.util.Date) | "
       "ckList (quote java.io.File.)"},
      // A namespace made by in-ns refers nothing of clojure.core.
      {"(in-ns 'bar) `inc ::k (clojure.core/in-ns 'user) `inc",
       "ckList (in-ns (quote bar)) | ckList (quote bar/inc) | ckKeyword :bar/k | "
       "ckList (clojure.core/in-ns (quote user)) | ckList (quote clojure.core/inc)"},
  };
  expectReads(cases);
}

TEST(ClojureReader, ReaderConditionals) {
  // Conditionals are off in default options, so both tables below must be given these.
  const ClojureReadOptions cljc{.readerConditionals = true};
  // The first branch whose feature applies wins, in the order written, and :default applies too:
  // with :default ahead of :clj the result is 0. When no branch applies the conditional gives no
  // form at all.
  const ReadCase cases[] = {
      {"#?(:clj 1 :cljs 2)", "ckInt 1"},
      {"#?(:cljs 1 :default 2)", "ckInt 2"},
      {"#?(:default 0 :clj 1)", "ckInt 0"},
      {"#? (:clj 1)", "ckInt 1"},
      {"#?(:cljs 1) x", "ckSymbol x"},
      {"#?(:cljs)", ""},
      {"[#?@(:clj [1 2]) 3] [#?@(:clj (1 2))]", "ckVector [1 2 3] | ckVector [1 2]"},
      {"{#?@(:clj [:a 1])}", "ckMap {:a 1}"},
      // A discard takes the first spliced form.
      {"[#_ #?@(:clj [1 2]) 3]", "ckVector [2 3]"},
      // The other platform's branch may hold a tag no reader knows.
      {"#?(:cljs #js [1] :clj 1) #?(:clj 1 :cljs #js [1])", "ckInt 1 | ckInt 1"},
  };
  expectReads(cases, cljc);
  // Splicing accepts a list or a vector but not a set, and needs a surrounding collection to
  // splice into. An odd number of forms is an error even when the unpaired feature comes after a
  // branch that was skipped.
  const FailCase failures[] = {
      {"#?@(:clj [1 2])", "Reader conditional splicing not allowed at the top level.", 0},
      {"#?(:clj)", "read-cond starting on line 1 requires an even number of forms", 2},
      {"#?(:cljs 1 :clj)", "read-cond starting on line 1 requires an even number of forms", 2},
      {"#?(1 2)", "Feature should be a keyword: 1", 3},
      {"#?(:else 1)", "Feature name :else is reserved.", 3},
      {"#?[:clj 1]", "read-cond body must be a list", 0},
      {"#?x", "read-cond body must be a list", 0},
      {"[#?@(:clj 1)]", "Spliced form list in read-cond-splicing must implement java.util.List", 10},
      {"[#?@(:clj #{1})]", "Spliced form list in read-cond-splicing must implement java.util.List", 10},
      {"#?", "EOF while reading character", 0},
      {"#?(:cljs 1", "EOF while reading, starting at line 1", 2},
  };
  expectFailures(failures, cljc);
  // In a .clj file a reader conditional is an error.
  const FailCase inClj[] = {
      {"#?(:clj 1)", "Conditional read not allowed", 0},
      {"{#?(:clj 1) 2}", "Conditional read not allowed", 1},
  };
  expectFailures(inClj);
  EXPECT_TRUE(clojureReadOptionsFor("dir/x.cljc").readerConditionals);
  EXPECT_FALSE(clojureReadOptionsFor("dir/x.clj").readerConditionals);
}

TEST(ClojureReader, FormsReadOneAtATime) {
  // A top-level conditional that gives a form is read by next() and not by
  // atEnd(), which only looks ahead; the names it generates stay in order.
  const std::string_view text = "#?(:clj `a#) #_ x #?(:cljs 1) `b#";
  // Declared before the reader that is given it, so it is destroyed after the reader.
  CljArena arena;
  ClojureFormReader reader(text, arena, {.readerConditionals = true});
  // ASSERT stops the test here on failure, so next() is not called on a reader that claims to be
  // finished.
  ASSERT_FALSE(reader.atEnd());
  // The number 1 shows that the look-ahead generated no name. Had atEnd() expanded the branch as
  // well, this form would carry a later number.
  EXPECT_EQ(clojure::printedReadably(reader.next()), "(quote a__1__auto__)");
  ASSERT_FALSE(reader.atEnd());
  EXPECT_EQ(clojure::printedReadably(reader.next()), "(quote b__2__auto__)");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.position(), text.size());
}

TEST(ClojureReader, NestingIsBounded) {
  // Exactly the permitted depth, which must still read; the loop below goes one level beyond it.
  const std::string deep = std::string(maxNestingDepth, '[') + std::string(maxNestingDepth, ']');
  EXPECT_EQ(readClojure(deep).forms.size(), 1u);
  // Each opener adds at least one level without closing it, including prefixes such as the quote
  // and deref, which have no closing delimiter but still nest.
  for (const std::string_view opener : {"[", "(", "{:a ", "#{", "'", "@", "`", "^:m [", "#_ [1] ["}) {
    SCOPED_TRACE(opener);
    std::string tooDeep;
    // The bound is inclusive, so the opener is repeated maxNestingDepth + 1 times.
    for (int i = 0; i <= maxNestingDepth; ++i) tooDeep += opener;
    // The text is left unclosed, so the depth error has to come before any complaint about its
    // end.
    tooDeep += "x";
    try {
      readClojure(tooDeep);
      ADD_FAILURE() << "read without an error";
    } catch (const ReaderError& error) {
      // Just the beginning is compared, since the rest of the message can vary with the opener, as
      // the syntax-quote texts above show.
      EXPECT_TRUE(std::string_view(error.what()).starts_with("Nesting too deep")) << error.what();
    }
  }
}

}  // namespace
}  // namespace pellux
