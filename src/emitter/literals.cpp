// String and float literals, and name mangling.
#include "emitter/literals.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "text/number_text.hpp"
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
  // Left as they are, "#" would begin a Nim comment that swallows the rest
  // of the line, and "%" and "&" would be Nim operators.
  table['#'] = "_HASH";
  table['%'] = "_PCT";
  table['&'] = "_AMP";
  return table;
}

// Every byte's replacement as a piece of a fixed size: its text, padded, and
// its length. Each byte of a name is then one store of the whole piece and
// one step forward by its length, with no branch on what the byte is: where
// a name has a "-" is not something a branch predictor can learn.
struct ManglePiece {
  char text[7];
  std::uint8_t size;
};

constexpr std::array<ManglePiece, 256> makeManglePieces() {
  const std::array<std::string_view, 256> replacements = makeManglings();
  std::array<ManglePiece, 256> pieces{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const std::string_view replacement = replacements[byte];
    if (replacement.empty()) {
      pieces[byte].text[0] = static_cast<char>(byte);
      pieces[byte].size = 1;
      continue;
    }
    for (std::size_t i = 0; i < replacement.size(); ++i) pieces[byte].text[i] = replacement[i];
    pieces[byte].size = static_cast<std::uint8_t>(replacement.size());
  }
  return pieces;
}

constexpr std::array<ManglePiece, 256> manglePieces = makeManglePieces();
static_assert(sizeof(ManglePiece) == 8, "a piece is stored as one word");

}  // namespace

char* writeMangled(char* at, std::string_view name) {
  for (const char c : name) {
    const ManglePiece& piece = manglePieces[static_cast<unsigned char>(c)];
    std::memcpy(at, &piece, sizeof piece);
    at += piece.size;
  }
  return at;
}

namespace {

// What each byte becomes inside a string literal, as a piece of a fixed
// size, written the same way as a mangled name. Control bytes, DEL, the
// double quote and the backslash are escaped: those the reader decodes by
// their letters, the others, which would be invisible or break the line in
// the module, by their code.
struct LiteralPiece {
  char text[4];
  std::uint32_t size;
};

constexpr std::array<LiteralPiece, 256> makeLiteralPieces(CarriageReturn carriageReturn) {
  constexpr std::string_view hexDigits = "0123456789ABCDEF";
  std::array<LiteralPiece, 256> pieces{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    LiteralPiece& piece = pieces[byte];
    const bool plain = byte >= 0x20 && byte != 0x7F && byte != '"' && byte != '\\';
    if (plain) {
      piece.text[0] = static_cast<char>(byte);
      piece.size = 1;
      continue;
    }
    piece.text[0] = '\\';
    piece.size = 2;
    if (byte == '\r' && carriageReturn == CarriageReturn::asLetter) {
      piece.text[1] = 'r';
      continue;
    }
    switch (byte) {
      case '"': piece.text[1] = '"'; break;
      case '\\': piece.text[1] = '\\'; break;
      case '\n': piece.text[1] = 'n'; break;
      case '\t': piece.text[1] = 't'; break;
      default:
        piece.text[1] = 'x';
        piece.text[2] = hexDigits[byte >> 4];
        piece.text[3] = hexDigits[byte & 0xF];
        piece.size = 4;
    }
  }
  return pieces;
}

constexpr std::array<LiteralPiece, 256> literalPiecesCrAsLetter = makeLiteralPieces(CarriageReturn::asLetter);
constexpr std::array<LiteralPiece, 256> literalPiecesCrAsCode = makeLiteralPieces(CarriageReturn::asCode);

}  // namespace

char* writeStringLiteral(char* at, std::string_view text, CarriageReturn carriageReturn) {
  const std::array<LiteralPiece, 256>& pieces =
      carriageReturn == CarriageReturn::asLetter ? literalPiecesCrAsLetter : literalPiecesCrAsCode;
  *at++ = '"';
  for (const char c : text) {
    const LiteralPiece& piece = pieces[static_cast<unsigned char>(c)];
    std::memcpy(at, piece.text, sizeof piece.text);
    at += piece.size;
  }
  *at++ = '"';
  return at;
}

void appendStringLiteral(std::string& out, std::string_view text, CarriageReturn carriageReturn) {
  const std::size_t size = out.size();
  out.resize(size + stringLiteralMost(text.size()));
  char* const end = writeStringLiteral(out.data() + size, text, carriageReturn);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void mangleName(std::string& out, std::string_view name) {
  const std::size_t size = out.size();
  out.resize(size + mangledMost(name.size()));
  char* const end = writeMangled(out.data() + size, name);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

namespace {

void putText(std::string& out, std::string_view text) { out += text; }
void putText(TextBuffer& out, std::string_view text) { out.put(text); }

// Nim has no literal for these values, only these constants.
template <typename Text>
void appendFloatLiteralTo(Text& out, double value) {
  if (std::isnan(value)) {
    putText(out, "NaN");
  } else if (std::isinf(value)) {
    putText(out, value > 0 ? "Inf" : "NegInf");
  } else {
    appendFloatText(out, value);
  }
}

}  // namespace

void appendFloatLiteral(std::string& out, double value) { appendFloatLiteralTo(out, value); }

void appendFloatLiteral(TextBuffer& out, double value) { appendFloatLiteralTo(out, value); }

}  // namespace pellux
