// String and float literals, and name mangling.
#include "emitter/literals.hpp"

#include <array>
#include <cmath>
#include <cstdint>

#include "types/types.hpp"

namespace pellux {

namespace {

// What each byte of a name becomes; an empty entry keeps the byte.
constexpr std::array<std::string_view, 256> makeManglings() {
  std::array<std::string_view, 256> table{};
  table['-'] = "_";
  table['?'] = "_Q";
  table['!'] = "_B";
  table['*'] = "_STAR";
  table['+'] = "_PLUS";
  table['/'] = "_DIV";
  table['='] = "_EQ";
  table['>'] = "_GT";
  table['<'] = "_LT";
  table['.'] = "_";
  table['\''] = "_QUOTE";
  return table;
}

constexpr std::array<std::string_view, 256> manglings = makeManglings();

// What the fast pass does with each byte: keep it, make it "_" in place, or
// hand the rest of the name to the piece-by-piece rewrite.
enum MangleClass : std::uint8_t { keepByte, underscoreByte, longerByte };

constexpr std::array<std::uint8_t, 256> makeMangleClasses() {
  const std::array<std::string_view, 256> replacements = makeManglings();
  std::array<std::uint8_t, 256> classes{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const std::string_view replacement = replacements[byte];
    if (replacement.empty()) continue;
    classes[byte] = replacement == "_" ? underscoreByte : longerByte;
  }
  return classes;
}

constexpr std::array<std::uint8_t, 256> mangleClasses = makeMangleClasses();

}  // namespace

void mangleName(std::string& out, std::string_view name) {
  // Most names change, if at all, only where "-" or "." become "_": copy the
  // name and mend those bytes in place, and rewrite piece by piece only when
  // a longer replacement turns up.
  const std::size_t start = out.size();
  out.append(name);
  char* const copy = out.data() + start;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const std::uint8_t byteClass = mangleClasses[static_cast<unsigned char>(copy[i])];
    if (byteClass == keepByte) continue;
    if (byteClass == underscoreByte) {
      copy[i] = '_';
      continue;
    }
    out.resize(start + i);
    for (const char c : name.substr(i)) {
      const std::string_view piece = manglings[static_cast<unsigned char>(c)];
      if (piece.empty()) {
        out += c;
      } else {
        out += piece;
      }
    }
    return;
  }
}

namespace {

// The bytes a string literal writes as they are: not control bytes, DEL, the
// double quote or the backslash.
constexpr std::array<bool, 256> makePlainLiteralBytes() {
  std::array<bool, 256> plain{};
  for (std::size_t byte = 0x20; byte < 256; ++byte) plain[byte] = byte != 0x7F && byte != '"' && byte != '\\';
  return plain;
}

constexpr std::array<bool, 256> plainLiteralBytes = makePlainLiteralBytes();

}  // namespace

void appendStringLiteral(std::string& out, std::string_view text) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  out += '"';
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (plainLiteralBytes[byte]) continue;
    out.append(text, runStart, i - runStart);
    runStart = i + 1;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Other control bytes would be invisible or break the line in the
        // module; an escape keeps the literal denoting the same bytes.
        out += "\\x";
        out += hexDigits[byte >> 4];
        out += hexDigits[byte & 0xF];
    }
  }
  out.append(text, runStart, text.size() - runStart);
  out += '"';
}

// Nim has no literal for these values, only these constants.
void appendFloatLiteral(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value > 0 ? "Inf" : "NegInf";
  } else {
    appendFloatText(out, value);
  }
}

}  // namespace pellux
