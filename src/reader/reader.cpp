#include "reader/reader.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace pellux {

namespace {

using State = FormReader::State;

enum ByteClass : std::uint8_t { otherByte = 0, whitespaceByte = 1, symbolByte = 2 };

constexpr std::array<std::uint8_t, 256> makeByteClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (unsigned char c : std::string_view(" \t\n\v\f\r")) classes[c] = whitespaceByte;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = symbolByte;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = symbolByte;
  for (int c = '0'; c <= '9'; ++c) classes[c] = symbolByte;
  for (unsigned char c : std::string_view("!#%&'*+-./<=>?_")) classes[c] = symbolByte;
  return classes;
}

constexpr std::array<std::uint8_t, 256> byteClasses = makeByteClasses();

bool isWhitespace(unsigned char byte) { return byteClasses[byte] == whitespaceByte; }
bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

bool atEndOfText(const State& state) { return state.cursor >= state.text.size(); }
unsigned char current(const State& state) { return static_cast<unsigned char>(state.text[state.cursor]); }

std::string positionText(std::size_t offset) { return std::to_string(offset); }

CljVal readForm(State& state);

void skipWhitespaceAndComments(State& state) {
  const std::string_view text = state.text;
  while (state.cursor < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[state.cursor]);
    if (isWhitespace(byte)) {
      ++state.cursor;
    } else if (byte == ';') {
      // Only a line feed ends a comment; the line feed is then skipped as
      // whitespace.
      const void* lineEnd = std::memchr(text.data() + state.cursor, '\n', text.size() - state.cursor);
      state.cursor = lineEnd ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - text.data())
                             : text.size();
    } else {
      return;
    }
  }
}

// Lists and vectors differ only in their closer, their kind and their message.
CljVal readSequence(State& state, char closer, CljKind kind, const char* unterminated) {
  const std::size_t opener = state.cursor;
  ++state.cursor;
  // Elements collect on one shared stack and move into the arena when the
  // sequence closes, so no sequence needs a buffer of its own.
  const std::size_t firstPending = state.pending.size();
  for (;;) {
    skipWhitespaceAndComments(state);
    if (atEndOfText(state)) throw ReaderError(unterminated, opener);
    if (state.text[state.cursor] == closer) {
      ++state.cursor;
      break;
    }
    CljVal item = readForm(state);
    state.pending.push_back(item);
  }
  std::span<const CljVal> items(state.pending.data() + firstPending, state.pending.size() - firstPending);
  CljVal result = kind == ckList ? cljList(*state.arena, items) : cljVector(*state.arena, items);
  state.pending.resize(firstPending);
  return atOffset(result, static_cast<std::uint32_t>(opener));
}

CljVal readList(State& state) { return readSequence(state, ')', ckList, "Unterminated list"); }
CljVal readVector(State& state) { return readSequence(state, ']', ckVector, "Unterminated vector"); }

char decodeEscape(char byte) {
  switch (byte) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    default: return byte;  // \\ and \" give themselves, as does every other byte
  }
}

// The string's contents, escapes decoded. Strings without escapes are taken
// from the text in one piece.
CljVal readStringTok(State& state) {
  const std::string_view text = state.text;
  const std::size_t opener = state.cursor;
  std::size_t i = opener + 1;
  bool hasEscapes = false;
  while (i < text.size() && text[i] != '"') {
    if (text[i] == '\\' && i + 1 < text.size()) {
      hasEscapes = true;
      i += 2;
    } else {
      ++i;
    }
  }
  if (i >= text.size()) throw ReaderError("Unterminated string", opener);
  const std::string_view raw = text.substr(opener + 1, i - opener - 1);
  state.cursor = i + 1;
  if (!hasEscapes) return atOffset(viewString(*state.arena, raw), static_cast<std::uint32_t>(opener));

  std::string& decoded = state.decoded;
  decoded.clear();
  for (std::size_t j = 0; j < raw.size(); ++j) {
    if (raw[j] == '\\' && j + 1 < raw.size()) {
      decoded += decodeEscape(raw[++j]);
    } else {
      decoded += raw[j];
    }
  }
  return atOffset(cljString(*state.arena, decoded), static_cast<std::uint32_t>(opener));
}

std::size_t skipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && isDigit(text[i])) ++i;
  return i;
}

std::size_t skipSymbolChars(std::string_view text, std::size_t i) {
  while (i < text.size() && isSymChar(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// The token at the cursor, possibly empty; it is a view of the text.
std::string_view readNumberOrSym(State& state) {
  const std::string_view text = state.text;
  const std::size_t start = state.cursor;
  const char first = text[start];
  const bool signed_ = first == '-' || first == '+';
  std::size_t end;
  if ((signed_ && start + 1 < text.size() && isDigit(text[start + 1])) || isDigit(first)) {
    end = skipDigits(text, signed_ ? start + 1 : start);
    if (end < text.size() && text[end] == '.') end = skipDigits(text, end + 1);
  } else if (signed_ || first == ':') {
    end = skipSymbolChars(text, start + 1);
  } else {
    end = skipSymbolChars(text, start);
  }
  state.cursor = end;
  return text.substr(start, end - start);
}

// After one sign is set aside: non-empty, digits and at most one ".".
bool isNumericToken(std::string_view token, bool& hasPoint) {
  if (!token.empty() && (token[0] == '-' || token[0] == '+')) token.remove_prefix(1);
  if (token.empty()) return false;
  hasPoint = false;
  for (char c : token) {
    if (c == '.') {
      if (hasPoint) return false;
      hasPoint = true;
    } else if (!isDigit(c)) {
      return false;
    }
  }
  return true;
}

CljVal integerValue(std::string_view token, std::size_t offset) {
  const bool negative = token[0] == '-';
  if (token[0] == '-' || token[0] == '+') token.remove_prefix(1);
  // Accumulate the magnitude unsigned: the most negative value has no
  // positive counterpart.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  for (char c : token) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (limit - digit) / 10) throw ValueError("Parsed integer outside of valid range", offset);
    magnitude = magnitude * 10 + digit;
  }
  const std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return cljInt(value);
}

CljVal floatValue(std::string_view token) {
  const bool negative = token[0] == '-';
  if (token[0] == '-' || token[0] == '+') token.remove_prefix(1);
  double magnitude = 0.0;
  if (token.find_first_of("0123456789") != std::string_view::npos) {
    const auto result = std::from_chars(token.data(), token.data() + token.size(), magnitude,
                                        std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
      // Only overflow can happen without an exponent: a non-zero digit before
      // the point, so the value is beyond the largest double.
      const bool hasIntegerPart = token.find_first_not_of('0') < token.find('.');
      magnitude = hasIntegerPart ? std::numeric_limits<double>::infinity() : 0.0;
    }
  }
  return cljFloat(negative ? -magnitude : magnitude);
}

CljVal readAtom(State& state) {
  const std::size_t start = state.cursor;
  const std::string_view token = readNumberOrSym(state);
  if (token.empty()) throw ReaderError("Empty token at position " + positionText(start), start);
  const auto offset = static_cast<std::uint32_t>(start);
  if (token == "nil") return atOffset(cljNil(), offset);
  if (token == "true") return atOffset(cljBool(true), offset);
  if (token == "false") return atOffset(cljBool(false), offset);
  if (token[0] == ':') return atOffset(viewKeyword(*state.arena, token.substr(1)), offset);
  bool hasPoint = false;
  if (isNumericToken(token, hasPoint)) {
    return atOffset(hasPoint ? floatValue(token) : integerValue(token, start), offset);
  }
  return atOffset(viewSymbol(*state.arena, token), offset);
}

// Entering a list, vector or quote shorthand: one level deeper, bounded.
struct NestingLevel {
  explicit NestingLevel(State& state) : state_(state) {
    if (++state_.depth > maxNestingDepth) {
      throw ReaderError("Nesting too deep: more than " + std::to_string(maxNestingDepth) +
                            " levels at position " + positionText(state.cursor),
                        state.cursor);
    }
  }
  ~NestingLevel() { --state_.depth; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  State& state_;
};

CljVal readQuoted(State& state) {
  const std::size_t quote = state.cursor;
  ++state.cursor;
  skipWhitespaceAndComments(state);
  if (atEndOfText(state)) throw ReaderError("Unexpected end of input", quote);
  const CljVal elements[2] = {atOffset(viewSymbol(*state.arena, "quote"), static_cast<std::uint32_t>(quote)),
                              readForm(state)};
  return atOffset(cljList(*state.arena, elements), static_cast<std::uint32_t>(quote));
}

CljVal readForm(State& state) {
  skipWhitespaceAndComments(state);
  if (atEndOfText(state)) throw ReaderError("Unexpected end of input", state.cursor);
  switch (current(state)) {
    case '(': {
      NestingLevel level(state);
      return readList(state);
    }
    case '[': {
      NestingLevel level(state);
      return readVector(state);
    }
    case '"': return readStringTok(state);
    case '\'': {
      NestingLevel level(state);
      return readQuoted(state);
    }
    default: return readAtom(state);
  }
}

}  // namespace

bool isSymChar(unsigned char byte) { return byteClasses[byte] == symbolByte; }

FormReader::FormReader(std::string_view text, CljArena& arena) {
  // Offsets are kept in 32 bits.
  if (text.size() >= noOffset) throw ReaderError("Source text larger than 4 GiB is not supported", 0);
  state_.text = text;
  state_.arena = &arena;
}

bool FormReader::atEnd() {
  skipWhitespaceAndComments(state_);
  return atEndOfText(state_);
}

CljVal FormReader::next() { return readForm(state_); }

ReadResult readAll(std::string_view text) {
  ReadResult result;
  FormReader reader(text, result.arena);
  while (!reader.atEnd()) result.forms.push_back(reader.next());
  return result;
}

}  // namespace pellux
