// The integer, boolean and float text rules.
#include "text/number_text.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace pellux {

char* writeIntText(char* at, std::int64_t value) { return std::to_chars(at, at + maxIntText, value).ptr; }

namespace {

// The shortest digits of a finite positive double that read back as it,
// and where the decimal point goes: value = 0.d1d2...dn × 10^point.
struct ShortestDigits {
  char digits[20];
  int count = 0;
  int point = 0;
};

// Two decimal digits of each value below 100.
constexpr std::array<char, 200> makeDigitPairs() {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}

constexpr std::array<char, 200> digitPairs = makeDigitPairs();

// The fifteen digits of a value from 10^14 to below 10^15, at a fixed count,
// so that no length is worked out digit by digit.
void writeFifteenDigits(char* at, std::uint64_t value) {
  for (int i = 14; i >= 1; i -= 2) {
    std::memcpy(at + i - 1, &digitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  at[0] = static_cast<char>('0' + value);
}

// Most floats in programs are literals of a few digits, and for those the
// digits can be found directly. Two different decimals of at most 15
// significant digits never read as the same double v: if the smaller one's
// leading digit is at 10^e, both are multiples of 10^(e-14), so they lie at
// least 10^(e-14) apart, while every decimal that reads as v lies within half
// a unit in the last place of v on either side, an interval no wider than
// ulp(v) <= 2^-52 × 10^(e+1) < 0.23 × 10^(e-14). If such a decimal exists,
// rounding v × 10^scale to an integer of 15 digits finds it (the product
// lies within a few units in its own last place of that integer, far less
// than one half); when that integer reads back as `value`, it is the only
// decimal of at most 15 digits that does, and without its trailing zeros it
// is the shortest text there is (and the nearest among the shortest, being
// alone). Within the range below, every double whose shortest text has at
// most 15 digits takes this path; the others fall through to the full search.
bool fewDigits(double value, ShortestDigits& out) {
  // The 15-digit integer nearest to value × 10^scale, for a scale that
  // this range keeps among the exact powers of ten.
  if (!(value >= 1e-7 && value < 1e15)) return false;
  // The decimal exponent from the binary one: floor(log10(2) × e2), with
  // log10(2) as 78913 / 2^18, is the exponent of 2^e2, and value lies below
  // 2^(e2+1), so the true decimal exponent is that or one more.
  const int binaryExponent = static_cast<int>((std::bit_cast<std::uint64_t>(value) >> 52) & 0x7FF) - 1023;
  int scale = 14 - ((binaryExponent * 78913) >> 18);
  double scaled = value * exactPowersOfTen[scale];
  if (scaled < 1e14 && scale < 22) scaled = value * exactPowersOfTen[++scale];
  if (scaled >= 1e15 && scale > 0) scaled = value * exactPowersOfTen[--scale];
  if (!(scaled >= 1e14 && scaled < 1e15)) return false;
  const auto candidate = static_cast<std::uint64_t>(scaled + 0.5);
  // Reading the candidate back is one correctly rounded division of two
  // exact doubles, which is what reading its text gives.
  if (candidate >= 1'000'000'000'000'000 || static_cast<double>(candidate) / exactPowersOfTen[scale] != value) {
    return false;
  }
  writeFifteenDigits(out.digits, candidate);
  // The digits end at the last that is not '0' (literals such as 600.25
  // leave ten zeros): on a little-endian machine found for sixteen bytes at
  // once, the sixteenth a '0' that stands for none. The first digit is never
  // '0'.
  out.count = 15;
  if constexpr (std::endian::native == std::endian::little) {
    out.digits[15] = '0';
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, out.digits, 8);
    std::memcpy(&high, out.digits + 8, 8);
    constexpr std::uint64_t zeros = 0x3030303030303030;
    low ^= zeros;  // a byte is zero exactly where its digit is '0'
    high ^= zeros;
    const int lastInLow = (63 - std::countl_zero(low)) / 8;
    const int lastInHigh = 8 + (63 - std::countl_zero(high)) / 8;
    out.count = 1 + (high != 0 ? lastInHigh : lastInLow);
  } else {
    while (out.digits[out.count - 1] == '0') --out.count;
  }
  out.point = 15 - scale;
  return true;
}

ShortestDigits shortestDigits(double value) {
  ShortestDigits result;
  if (fewDigits(value, result)) return result;
  // Shortest round-trip digits, nearest to the exact value among the
  // shortest: "d[.ddd]e[+-]x" from the standard library.
  char buffer[40];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t ePos = text.find('e');
  for (char c : text.substr(0, ePos)) {
    if (c != '.') result.digits[result.count++] = c;
  }
  int exponent10 = 0;  // value = d1.d2...dn × 10^exponent10
  std::string_view expText = text.substr(ePos + 1);
  if (expText.front() == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent10);
  while (result.count > 1 && result.digits[result.count - 1] == '0') --result.count;
  result.point = exponent10 + 1;
  return result;
}

char* writeZeros(char* at, int count) {
  std::memset(at, '0', static_cast<std::size_t>(count));
  return at + count;
}

}  // namespace

char* writeFloatText(char* at, double value) {
  if (std::isnan(value)) return writeText(at, "nan");
  if (std::isinf(value)) return writeText(at, value < 0 ? "-inf" : "inf");
  if (value == 0) return writeText(at, std::signbit(value) ? "-0.0" : "0.0");
  if (value < 0) *at++ = '-';
  const ShortestDigits shortest = shortestDigits(std::fabs(value));
  const char* const digits = shortest.digits;
  const int n = shortest.count;
  const int point = shortest.point;
  if (point >= -6 && point <= 17) {
    if (point <= 0) {
      at = writeText(at, "0.");
      at = writeZeros(at, -point);
      return writeText(at, {digits, static_cast<std::size_t>(n)});
    }
    if (point < n) {
      at = writeText(at, {digits, static_cast<std::size_t>(point)});
      *at++ = '.';
      return writeText(at, {digits + point, static_cast<std::size_t>(n - point)});
    }
    at = writeText(at, {digits, static_cast<std::size_t>(n)});
    at = writeZeros(at, point - n);
    return writeText(at, ".0");
  }
  *at++ = digits[0];
  if (n > 1) {
    *at++ = '.';
    at = writeText(at, {digits + 1, static_cast<std::size_t>(n - 1)});
  }
  *at++ = 'e';
  *at++ = point - 1 < 0 ? '-' : '+';
  return writeIntText(at, std::abs(point - 1));
}

void appendIntText(TextBuffer& out, std::int64_t value) { out.advance(writeIntText(out.room(maxIntText), value)); }

void appendFloatText(TextBuffer& out, double value) { out.advance(writeFloatText(out.room(maxFloatText), value)); }

void appendIntText(std::string& out, std::int64_t value) {
  char buffer[maxIntText];
  out.append(buffer, writeIntText(buffer, value));
}

void appendFloatText(std::string& out, double value) {
  char buffer[maxFloatText];
  out.append(buffer, writeFloatText(buffer, value));
}

}  // namespace pellux
