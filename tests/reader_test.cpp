/*
 * Checks the reader by feeding it source text and looking at the forms, offsets and errors that
 * come back. The tables for ordinary input go through describeAll, which turns the forms into one
 * line of kinds and printed values; floats, decoded strings and offsets are read from the values
 * directly, since printing could hide a difference. Failures are matched by kind, message and
 * offset. The later tests go to the limits: nesting depth, very long texts, and forms read one at
 * a time.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "printers.hpp"
#include "reader/reader.hpp"
#include "text/printer.hpp"

namespace pellux {
namespace {

// Each form as "kind printed", joined by " | ", so both the kind and the
// payload of every value read are checked.
std::string describeAll(std::string_view text) {
  // Errors are not caught here: a PelluxError goes on to the caller.
  const ReadResult result = readAll(text);
  std::string out;
  for (const CljVal& form : result.forms) {
    if (!out.empty()) out += " | ";
    out += kindName(form.kind);
    out += ' ';
    out += printValue(form);
  }
  return out;
}

// The forms are written as describeAll gives them; an empty text means that nothing was read.
struct ReadCase {
  std::string_view source;
  std::string_view forms;
};

// A token that starts as a number ends where the number can no longer go on, and the rest is read
// as a new form: there are no exponents, so "1e5" is 1 and the symbol e5, and "1.2.3" is 1.2 and
// .3. A token that starts with a dot is different: ".5x" is one symbol. A quote mark quotes only
// at the start of a form; inside a symbol it is an ordinary character.
TEST(Reader, WorkedExamples) {
  const ReadCase cases[] = {
      {"42", "ckInt 42"},
      {"-7", "ckInt -7"},
      {"+7", "ckInt 7"},
      {"007", "ckInt 7"},
      {"-0", "ckInt 0"},
      {"3.25", "ckFloat 3.25"},
      {"-2.5", "ckFloat -2.5"},
      {"5.", "ckFloat 5.0"},
      {".5", "ckFloat 0.5"},
      {"-.5", "ckFloat -0.5"},
      {".", "ckFloat 0.0"},
      {"+.", "ckFloat 0.0"},
      {"-.", "ckFloat -0.0"},
      {"-0.0", "ckFloat -0.0"},
      {"1.2.3", "ckFloat 1.2 | ckFloat 0.3"},
      {"1.x", "ckFloat 1.0 | ckSymbol x"},
      {"1e5", "ckInt 1 | ckSymbol e5"},
      {"12abc", "ckInt 12 | ckSymbol abc"},
      {"-1-2", "ckInt -1 | ckInt -2"},
      {"1/2", "ckInt 1 | ckSymbol /2"},
      {".5x", "ckSymbol .5x"},
      {"-.5x", "ckSymbol -.5x"},
      {"..", "ckSymbol .."},
      {"-", "ckSymbol -"},
      {"+", "ckSymbol +"},
      {"1_000", "ckInt 1 | ckSymbol _000"},
      {"inf", "ckSymbol inf"},
      {"->x", "ckSymbol ->x"},
      {"--1", "ckSymbol --1"},
      {"a-1", "ckSymbol a-1"},
      {"nil", "ckNil nil"},
      {"true", "ckBool true"},
      {"false", "ckBool false"},
      {"True", "ckSymbol True"},
      {"nil?", "ckSymbol nil?"},
      {":a", "ckKeyword :a"},
      {":", "ckKeyword :"},
      {"a:b", "ckSymbol a | ckKeyword :b"},
      {"#x", "ckSymbol #x"},
      {"x'y", "ckSymbol x'y"},
      {"'a", "ckList (quote a)"},
      {"''a", "ckList (quote (quote a))"},
      {"' ; why\n  a", "ckList (quote a)"},
      {"foo\"bar\"", "ckSymbol foo | ckString \"bar\""},
      {"9223372036854775807", "ckInt 9223372036854775807"},
      {"-9223372036854775808", "ckInt -9223372036854775808"},
      {"-00009223372036854775808", "ckInt -9223372036854775808"},
      // Structure, separators and comments.
      {"", ""},
      {"  \t\n ; only a comment", ""},
      {"(a)(b)", "ckList (a) | ckList (b)"},
      {"(a(b)c)", "ckList (a (b) c)"},
      {"\"x\"\"y\"", "ckString \"x\" | ckString \"y\""},
      {"a(b)", "ckSymbol a | ckList (b)"},
      {"[1 [2 3] ()]", "ckVector [1 [2 3] ()]"},
      {"(def x 1) ; trailing", "ckList (def x 1)"},
      {"(a ; b)\n c)", "ckList (a c)"},
      {"\";\" ; \"", "ckString \";\""},
      {"(a)\r\n(b)\r\n", "ckList (a) | ckList (b)"},
      {"a\rb", "ckSymbol a | ckSymbol b"},
      {"a\r;x\rb", "ckSymbol a"},  // CR does not end a comment
      {"\v\f(x)", "ckList (x)"},
  };
  for (const ReadCase& c : cases) {
    // Caught for each case, so that one unexpected error does not hide the cases after it.
    try {
      EXPECT_EQ(describeAll(c.source), c.forms) << "source: " << c.source;
    } catch (const PelluxError& error) {
      ADD_FAILURE() << "source: " << c.source << " failed: " << error.what();
    }
  }
}

// A backslash before a character with no special meaning is simply dropped, so \x41 gives "x41"
// and \0 the digit 0. The case with a zero byte states its lengths, 10 with the quotes and 8
// without, because a view made from the bare literal would end at that byte.
TEST(Reader, StringContentsAreDecoded) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("x\ty\\")", "x\ty\\"},
      {R"("a\"b")", "a\"b"},
      {R"("\n\r\t")", "\n\r\t"},
      {R"("\q\0\u\x41")", "q0ux41"},
      // Escaped quotes before the closing one, and a backslash escaped just
      // before it.
      {R"("\"\"\"")", "\"\"\""},
      {R"("a\\\"b\\")", "a\\\"b\\"},
      {"\"raw\nline\xC3\xA9\"", "raw\nline\xC3\xA9"},
      {"\"\"", ""},
      {std::string_view("\"nul\0byte\"", 10), std::string_view("nul\0byte", 8)},
  };
  for (const auto& [source, contents] : cases) {
    const std::string_view text(source.data(), source.size());
    const ReadResult result = readAll(text);
    ASSERT_EQ(result.forms.size(), 1u) << source;
    ASSERT_EQ(result.forms[0].kind, ckString);
    EXPECT_EQ(result.forms[0].strVal(), contents) << source;
  }
}

// 9007199254740993 is 2^53 + 1, halfway between the doubles ending in 992 and 994, and goes to the
// one with the even significand, 992. In the same way the value ending in 995 goes up to 996.
TEST(Reader, FloatTokensRoundToNearestEven) {
  const std::pair<std::string_view, double> cases[] = {
      {"0.1", 0.1},
      {"9007199254740993.0", 9007199254740992.0},  // halfway: ties to even
      {"9007199254740995.0", 9007199254740996.0},

  };
  for (const auto& [token, value] : cases) {
    const ReadResult result = readAll(token);
    ASSERT_EQ(result.forms[0].kind, ckFloat);
    // Comparing bits tells -0.0 from 0.0, which == would not.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(result.forms[0].floatVal()), std::bit_cast<std::uint64_t>(value)) << token;
  }
  // The reader takes no exponent, so the size is written out: 17 digits and 292 zeros make the 309
  // digits of the largest double.
  const std::string largest = "17976931348623157" + std::string(292, '0') + ".0";
  EXPECT_EQ(readAll(largest).forms[0].floatVal(), 1.7976931348623157e308);
  // A float beyond the range becomes an infinity with its sign, while an integer beyond the range
  // is an error.
  const std::string huge = "-1" + std::string(400, '0') + ".5";
  EXPECT_EQ(readAll(huge).forms[0].floatVal(), -INFINITY);
  // This is 1e-401, far below the smallest subnormal double, so it rounds to a positive zero.
  const std::string tiny = "0." + std::string(400, '0') + "1";
  const double zero = readAll(tiny).forms[0].floatVal();
  EXPECT_EQ(zero, 0.0);
  EXPECT_FALSE(std::signbit(zero));
}

// Tokens of up to 15 digits take a shorter conversion than longer ones; both
// must give the double nearest to the decimal, as strtod does.
TEST(Reader, FloatTokensOfEveryLengthMatchAFullConversion) {
  // The engine's sequence is fixed by the standard and the digits are taken with %, not through a
  // distribution, so the tokens are the same on each platform.
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 20000; ++i) {
    std::string token = random() % 3 == 0 ? "-" : "";
    // With 0 to 17 digits on either side of the point, a token has up to 34 digits and falls on
    // both sides of the limit of 15.
    const int integerDigits = static_cast<int>(random() % 18);
    const int fractionDigits = static_cast<int>(random() % 18);
    for (int k = 0; k < integerDigits; ++k) token += static_cast<char>('0' + random() % 10);
    token += '.';
    for (int k = 0; k < fractionDigits; ++k) token += static_cast<char>('0' + random() % 10);
    const bool anyDigit = integerDigits + fractionDigits > 0;
    // The sign is skipped here and put back below, so a token such as "-." or "-.0" must give
    // -0.0. Without any digit there is nothing for strtod to convert, and the magnitude is set to
    // zero.
    const double magnitude = anyDigit ? std::strtod(token.c_str() + (token[0] == '-'), nullptr) : 0.0;
    const double expected = token[0] == '-' ? -magnitude : magnitude;
    const ReadResult result = readAll(token);
    ASSERT_EQ(result.forms.size(), 1u) << token;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(result.forms[0].floatVal()), std::bit_cast<std::uint64_t>(expected))
        << token;
  }
}

// The offset counts bytes from the start of the source.
struct FailCase {
  std::string_view source;
  std::string_view kind;
  std::string_view message;
  std::uint64_t offset;
};

// An unterminated form is reported at the start of the innermost one still open: "(1 [2" fails at
// 3, where the vector starts. A lone quote is reported at its mark, a number out of range at the
// start of its token. A character that can start no form, among them the comma and a closer of the
// wrong kind, is reported where it stands.
TEST(Reader, Failures) {
  const FailCase cases[] = {
      {"'", "ReaderError", "Unexpected end of input", 0},
      {"(a '", "ReaderError", "Unexpected end of input", 3},
      {"'  ; c", "ReaderError", "Unexpected end of input", 0},
      {"(1 2", "ReaderError", "Unterminated list", 0},
      {"x (a ; b)", "ReaderError", "Unterminated list", 2},
      {"[1 (2)", "ReaderError", "Unterminated vector", 0},
      {"(1 [2", "ReaderError", "Unterminated vector", 3},
      {"(1 \"a", "ReaderError", "Unterminated string", 3},
      {"\"a\\\"", "ReaderError", "Unterminated string", 0},
      {"\"a\\", "ReaderError", "Unterminated string", 0},
      {")", "ReaderError", "Empty token at position 0", 0},
      {"\xEF\xBB\xBF(a)", "ReaderError", "Empty token at position 0", 0},
      {"[1, 2]", "ReaderError", "Empty token at position 2", 2},
      {"(a) )", "ReaderError", "Empty token at position 4", 4},
      {"(1 2]", "ReaderError", "Empty token at position 4", 4},
      {"[1 2)", "ReaderError", "Empty token at position 4", 4},
      {"{:a 1}", "ReaderError", "Empty token at position 0", 0},
      {"(a ')", "ReaderError", "Empty token at position 4", 4},
      {"caf\xC3\xA9", "ReaderError", "Empty token at position 3", 3},
      {"a\\b", "ReaderError", "Empty token at position 1", 1},
      {"~ ^ $ @ ` |", "ReaderError", "Empty token at position 0", 0},
      {std::string_view("(a \0)", 5), "ReaderError", "Empty token at position 3", 3},
      {"9223372036854775808", "ValueError", "Parsed integer outside of valid range", 0},
      {"(x -9223372036854775809)", "ValueError", "Parsed integer outside of valid range", 3},
      {"99999999999999999999999", "ValueError", "Parsed integer outside of valid range", 0},
      // The first failure wins; nothing after it is read.
      {"(ok) ] (\"", "ReaderError", "Empty token at position 5", 5},
  };
  for (const FailCase& c : cases) {
    try {
      readAll(c.source);
      ADD_FAILURE() << "no error for: " << c.source;
    } catch (const PelluxError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.source;
      // The expected texts are views, so this compares characters and not pointers.
      EXPECT_EQ(error.what(), c.message) << c.source;
      EXPECT_EQ(error.offset(), c.offset) << c.source;
    }
  }
}

// A quoted form starts at its quote mark, so 'q is at 13 although the q is at 14. The line break
// at 19 counts as a byte, which puts 12 at 20.
TEST(Reader, ValuesKnowWhereTheyStart) {
  const ReadResult result = readAll("  (f [x \"s\"] 'q :k)\n12");
  ASSERT_EQ(result.forms.size(), 2u);
  const auto items = result.forms[0].items();
  EXPECT_EQ(result.forms[0].offset, 2u);
  EXPECT_EQ(items[0].offset, 3u);             // f
  EXPECT_EQ(items[1].offset, 5u);             // [
  EXPECT_EQ(items[1].items()[1].offset, 8u);  // "s"
  EXPECT_EQ(items[2].offset, 13u);            // 'q
  EXPECT_EQ(items[3].offset, 16u);            // :k
  EXPECT_EQ(result.forms[1].offset, 20u);
}

// Reserves the full length once, as some tests ask for a million pieces. An empty piece or zero
// times gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Each quote mark counts as a level just like a bracket, but has no closer.
TEST(Reader, NestingUpToTheBoundReadsAndPrints) {
  for (std::string_view opener : {"(", "[", "'"}) {
    const std::string closer = opener == "(" ? ")" : opener == "[" ? "]" : "";
    const std::string text = repeated(opener, maxNestingDepth) + "x" + repeated(closer, maxNestingDepth);
    const ReadResult result = readAll(text);
    ASSERT_EQ(result.forms.size(), 1u);
    // A quote prints as (quote ...), so its text cannot match the source.
    if (opener != "'") {
      EXPECT_EQ(printValue(result.forms[0]), text);
    }
  }
}

// Each opener is one byte, so the first one too many, number 1001, is at offset 1000. Lists and
// vectors share one count: 600 times "([" is 1200 levels. The unclosed cases must fail for their
// depth, not for their missing closers.
TEST(Reader, NestingBeyondTheBoundIsAnError) {
  const std::string cases[] = {
      repeated("(", maxNestingDepth + 1) + repeated(")", maxNestingDepth + 1),
      repeated("[", 1'000'000),
      repeated("(", 1'000'000),
      repeated("'", 5000) + "x",
      repeated("([", 600),
  };
  for (const std::string& text : cases) {
    try {
      readAll(text);
      // Gives the size only, as the text itself may be a million characters long.
      ADD_FAILURE() << "no error for nesting of " << text.size() << " bytes";
    } catch (const ReaderError& error) {
      EXPECT_EQ(error.offset(), static_cast<std::uint64_t>(maxNestingDepth));
      EXPECT_EQ(std::string(error.what()), "Nesting too deep: more than 1000 levels at position 1000");
    }
  }
}

TEST(Reader, LongListsAndStringsRead) {
  // Each piece holds two numbers, so 200,000 pieces give 400,000 items.
  const std::string numbers = "[" + repeated("123 -4.5 ", 200'000) + "]";
  const ReadResult wide = readAll(numbers);
  ASSERT_EQ(wide.forms.size(), 1u);
  EXPECT_EQ(wide.forms[0].items().size(), 400'000u);
  // Four bytes of source, with the backslash and the n, become three in the value: 500,000 pieces
  // give 1,500,000 bytes.
  const std::string body = repeated("ab\\n", 500'000);
  const std::string quoted = "\"" + body + "\"";
  const ReadResult longString = readAll(quoted);
  EXPECT_EQ(longString.forms[0].strVal().size(), 1'500'000u);  // "ab", line feed
}

TEST(Reader, TextsLongerThanAValueCanSizeRead) {
  // 16 MiB and more: the size no longer fits the value itself.
  const std::string name(largeSize + 10, 'n');
  // The long name comes as a symbol, a plain string, a string with an escape and a keyword. The
  // escape makes the third value differ from its source bytes, so it cannot be taken over
  // unchanged.
  const std::string text = name + " \"" + name + "\" \"" + name + "\\n\" :" + name;
  const ReadResult result = readAll(text);
  ASSERT_EQ(result.forms.size(), 4u);
  EXPECT_EQ(result.forms[0].symName(), name);
  EXPECT_EQ(result.forms[1].strVal(), name);
  EXPECT_EQ(result.forms[2].strVal(), name + "\n");
  EXPECT_EQ(result.forms[3].kwName(), name);
}

TEST(Reader, FormReaderGivesFormsOneAtATime) {
  // Declared before the reader that is given it, so it is destroyed after it.
  CljArena arena;
  FormReader reader(" (a) ; c\n b ", arena);
  ASSERT_FALSE(reader.atEnd());
  EXPECT_EQ(printValue(reader.next()), "(a)");
  // atEnd has to look past blanks and comments: here a comment stands before "b", and after "b"
  // only a space is left.
  ASSERT_FALSE(reader.atEnd());
  EXPECT_EQ(printValue(reader.next()), "b");
  EXPECT_TRUE(reader.atEnd());
}

TEST(Reader, SymbolCharacters) {
  std::string members;
  // An int, because an unsigned char would wrap to 0 and never reach 256. The bytes are tried in
  // ascending order, so the expected string is in ASCII order; it holds no colon and no byte above
  // 127.
  for (int byte = 0; byte < 256; ++byte)
    if (isSymChar(static_cast<unsigned char>(byte))) members += static_cast<char>(byte);
  EXPECT_EQ(members, "!#%&'*+-./0123456789<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
}

}  // namespace
}  // namespace pellux
