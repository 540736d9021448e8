#include "types/printable.hpp"

#include <cstddef>

namespace pellux {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// A well-formed UTF-8 sequence of a character other than a control.
std::size_t printableLength(std::string_view text, std::size_t at) {
  const auto first = static_cast<unsigned char>(text[at]);
  auto byteAt = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0; };
  if (first >= 0x20 && first < 0x7F) return 1;
  // The second byte's range for each first byte excludes overlong forms,
  // surrogates and code points above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  std::size_t length = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    if (first == 0xC2) low = 0xA0;  // C2 80 to C2 9F are the C1 controls
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  const unsigned char second = byteAt(1);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!isContinuation(byteAt(i))) return 0;
  }
  return length;
}

void appendPrintable(std::string& out, std::string_view text) {
  constexpr char hex[] = "0123456789abcdef";
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = printableLength(text, i);
    if (length != 0) {
      out.append(text.data() + i, length);
      i += length;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 15];
    ++i;
  }
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendPrintable(out, text);
  return out;
}

}  // namespace pellux
