// The number text rules and the printer.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

#include "printers.hpp"
#include "support.hpp"
#include "text/number_text.hpp"
#include "text/printer.hpp"
#include "types/types.hpp"

namespace pellux {
namespace {

using test_support::buildMap;
using test_support::floatText;

struct FloatCase {
  double value;
  const char* text;
};

TEST(FloatText, TableOfValues) {
  // P in the rows below is the power of ten when the value is written as 0.d × 10^P. From P = -6
  // to P = 17 the digits are written out in full, outside that an exponent is used: 1e-7 is 0.1 ×
  // 10^-6 and prints as 0.0000001, while 1e-8 has P = -7 and prints as 1e-8. A positive exponent
  // carries its plus sign, and a whole number in full form keeps ".0".
  const FloatCase cases[] = {
      {1, "1.0"},
      {-1, "-1.0"},
      {0.5, "0.5"},
      {3.14, "3.14"},
      {100, "100.0"},
      {0.001, "0.001"},
      {1e-6, "0.000001"},
      {1e-7, "0.0000001"},
      {1.5e-7, "0.00000015"},
      {1e-8, "1e-8"},
      {1.25e-10, "1.25e-10"},
      {1e16, "10000000000000000.0"},
      {1e17, "1e+17"},
      {1.2345678901234568e17, "1.2345678901234568e+17"},
      {6.02e23, "6.02e+23"},
      {1.5e300, "1.5e+300"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      // The window edges: P = -6 and -7, P = 17 and 18.
      {1.5e-6, "0.0000015"},
      {9.99e-8, "9.99e-8"},
      {12345678901234567e0, "12345678901234568.0"},
      {123456789012345678e0, "1.2345678901234568e+17"},
      {42, "42.0"},
      {-2.5e-8, "-2.5e-8"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},  // smallest normal
      {2.225073858507201e-308, "2.225073858507201e-308"},    // largest subnormal
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
      {std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}), "nan"},  // signalling NaN
      {std::bit_cast<double>(std::uint64_t{0xFFF8000000000001}), "nan"},
  };
  // The texts are compared, not the numbers, so -0.0 is told apart from 0.0 and the NaN rows can
  // match at all. A NaN prints without its sign or payload.
  for (const FloatCase& c : cases) EXPECT_EQ(floatText(c.value), c.text) << "value " << c.value;
}

// The significant digits of a finite non-zero text and its digit count.
std::string significantDigits(std::string text) {
  if (text[0] == '-') text.erase(0, 1);
  // The exponent goes first, or its digits would be counted as digits of the value.
  if (auto e = text.find('e'); e != std::string::npos) text.resize(e);
  std::string digits;
  for (char c : text)
    if (c != '.') digits += c;
  // Zeros at either end only place the decimal point: both "0.00000015" and "1.5e-7" come down to
  // "15", and "100.0" to "1".
  digits.erase(0, digits.find_first_not_of('0'));
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

TEST(FloatText, RandomBitPatternsAreShortestRoundTrips) {
  // The fixed seed gives the same sequence on each run, so a failure can be reproduced.
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 1'000'000; ++i) {
    // Raw bits spread the values over all exponents and include subnormals, which drawing from a
    // numeric range would hardly reach.
    const double value = std::bit_cast<double>(random());
    // Infinities and NaNs have neither a point nor an exponent to look for, and a zero has no
    // significant digits.
    if (!std::isfinite(value) || value == 0) continue;
    const std::string text = floatText(value);
    // The point or exponent is what marks the text as a float rather than an integer; 1e+17 has
    // only the latter.
    ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
    const double back = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
    const std::size_t n = significantDigits(text).size();
    // A single digit cannot be shortened, and the precision below would become -1, which snprintf
    // treats as not given.
    if (n > 1) {
      // The nearest decimal with one digit fewer: if it does not read back,
      // no text of that length does.
      char shorter[40];
      // %e writes one digit before the point, so a precision of n - 2 gives n - 1 digits. For
      // 0.30000000000000004, n is 17 and the 16 digits written read back as 0.3, a different
      // double.
      std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(n) - 2, value);
      ASSERT_NE(std::strtod(shorter, nullptr), value) << text << " is not shortest: " << shorter;
    }
  }
}

// A decimal of at most 15 significant digits reads as a double that prints
// as those same digits, whatever the scale.
TEST(FloatText, DecimalsOfFewDigitsPrintTheirOwnDigits) {
  std::mt19937_64 random(20261223);
  for (int i = 0; i < 200'000; ++i) {
    const int count = 1 + static_cast<int>(random() % 15);
    // The first digit is never 0, so `count` is not reduced by leading zeros.
    std::string digits(1, static_cast<char>('1' + random() % 9));
    for (int k = 1; k < count; ++k) digits += static_cast<char>('0' + random() % 10);
    // Exponents run from -25 to 24, which keeps the values well inside the normal range; among
    // subnormals 15 digits would not survive.
    const int exponent = static_cast<int>(random() % 50) - 25;
    const std::string decimal = digits + "e" + std::to_string(exponent);
    const double value = std::strtod(decimal.c_str(), nullptr);
    const std::string text = floatText(value);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << decimal << " printed " << text;
    // Both sides are stripped because the drawn digits may end in zeros: 1200e-3 prints as 1.2,
    // and both give "12".
    ASSERT_EQ(significantDigits(text), significantDigits(digits)) << decimal << " printed " << text;
  }
}

TEST(IntText, Extremes) {
  // The minimum has no positive counterpart in 64 bits, so it would catch a conversion that simply
  // negates first.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {-42, "-42"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
  };
  for (const auto& [value, text] : cases) {
    // A new string for each case, since appendIntText adds to what is there.
    std::string out;
    appendIntText(out, value);
    EXPECT_EQ(out, text);
  }
}

TEST(Printer, TableOfValues) {
  // Declared ahead of the values because map payloads live in the arena and must last until they
  // are printed.
  CljArena arena;
  auto sym = [&](const char* name) { return cljSymbol(arena, name); };
  auto str = [&](const char* text) { return cljString(arena, text); };
  auto list = [&](std::initializer_list<CljVal> items) {
    return cljList(arena, std::span(items.begin(), items.size()));
  };
  auto vec = [&](std::initializer_list<CljVal> items) {
    return cljVector(arena, std::span(items.begin(), items.size()));
  };
  const CljPair entries[] = {{cljKeyword(arena, "a"), cljInt(1)}, {cljKeyword(arena, "b"), cljNil()}};
  // A collection as a key and an empty map as a value; the latter has size 0 and a null payload.
  const CljPair nested[] = {{vec({cljInt(1)}), buildMap(arena, {})}};

  // Text inside quotes is printed raw, with no escapes for quotes, backslashes or newlines. The
  // row with explicit lengths holds a NUL, at which a plain literal would end: 8 bytes go in, and
  // 10 come out with the two quotes. Map pairs are separated by a comma and keep their stored
  // order.
  const std::pair<CljVal, std::string> cases[] = {
      {cljNil(), "nil"},
      {cljBool(false), "false"},
      {cljBool(true), "true"},
      {cljInt(-42), "-42"},
      {cljFloat(2.0), "2.0"},
      {str("hi there"), "\"hi there\""},
      {str("say \"hi\""), "\"say \"hi\"\""},
      {str(""), "\"\""},
      {cljString(arena, std::string_view("a\\b\n\0c\xC3\xA9", 8)), std::string("\"a\\b\n\0c\xC3\xA9\"", 10)},
      {cljKeyword(arena, "foo"), ":foo"},
      {cljKeyword(arena, ""), ":"},
      {sym("my-fn?"), "my-fn?"},
      {list({}), "()"},
      {vec({}), "[]"},
      {buildMap(arena, {}), "{}"},
      {list({sym("+"), cljInt(1), cljFloat(2.5)}), "(+ 1 2.5)"},
      {vec({str("a"), str("b")}), "[\"a\" \"b\"]"},
      {list({sym("def"), sym("x"), vec({cljInt(1), vec({cljInt(2), cljInt(3)})})}), "(def x [1 [2 3]])"},
      {buildMap(arena, entries), "{:a 1, :b nil}"},
      {list({buildMap(arena, nested), vec({list({})})}), "({[1] {}} [()])"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(printValue(value), text);
}

// The kinds only Clojure's reader makes print as Clojure writes them, so
// that a failing test shows them plainly.
TEST(Printer, KindsOfClojuresReader) {
  CljArena arena;
  const CljVal items[] = {cljInt(1), cljChar(' '), cljTextValue(ckRegex, arena, "a\\d\"")};
  // A space character prints as a backslash and a space, so with the separator two spaces stand
  // before the regex. Set items keep the order given, and a character beyond ASCII comes out as
  // UTF-8: 0xE9 becomes the bytes C3 A9.
  const std::pair<CljVal, std::string> cases[] = {
      {cljSet(arena, {}), "#{}"},
      {cljSet(arena, items), "#{1 \\  #\"a\\d\"\"}"},
      {cljVector(arena, items), "[1 \\  #\"a\\d\"\"]"},
      {cljChar('a'), "\\a"},
      {cljChar(0xE9), "\\\xC3\xA9"},
      {cljTextValue(ckBigInt, arena, "-12"), "-12N"},
      {cljTextValue(ckRatio, arena, "1/2"), "1/2"},
      {cljTextValue(ckBigDec, arena, "1.50"), "1.50M"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(printValue(value), text);
}

}  // namespace
}  // namespace pellux
