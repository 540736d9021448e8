// The integer, boolean and float text rules.
#include "text/number_text.hpp"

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

ShortestDigits shortestDigits(double value) {
  ShortestDigits result;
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
