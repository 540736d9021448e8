// The reference syntax of `read`, `compile` and `run`: a small subset of
// Clojure's, read byte by byte over the shared cursor. The class of each
// byte (byte_classes.hpp) drives every decision.
#include "reader/reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "reader/byte_classes.hpp"
#include "text/number_text.hpp"

namespace pellux {

namespace {

using State = FormReader::State;

std::uint32_t offsetOf(const State& state, const char* at) { return state.cursor.offsetOf(at); }

CljVal readFormHere(State& state);

// The first byte at or after `at` that is neither whitespace nor part of a
// comment, or `end`.
const char* skipWhitespaceAndComments(const char* at, const char* const end) {
  while (at < end) {
    const ByteClass byteClass = classOf(*at);
    if (byteClass == whitespaceByte) {
      ++at;
    } else if (byteClass == commentByte) {
      // Only a line feed ends a comment; the line feed is then skipped as
      // whitespace.
      at = lineFeedOrEnd(at, end);
    } else {
      break;
    }
  }
  return at;
}

void skipWhitespaceAndComments(State& state) {
  state.cursor.at = skipWhitespaceAndComments(state.cursor.at, state.cursor.end);
}

// Lists and vectors differ only in their closer, their kind and their message.
CljVal readSequence(State& state, char closer, CljKind kind, const char* unterminated) {
  const char* const opener = state.cursor.at;
  const char* const end = state.cursor.end;
  const std::size_t mark = state.items.mark();
  const char* at = opener + 1;
  for (;;) {
    at = skipWhitespaceAndComments(at, end);
    if (at == end) throw ReaderError(unterminated, offsetOf(state, opener));
    if (*at == closer) break;
    state.cursor.at = at;
    state.items.push(readFormHere(state));
    at = state.cursor.at;
  }
  state.cursor.at = at + 1;
  const std::span<const CljVal> items = state.items.since(mark);
  CljVal result = kind == ckList ? cljList(*state.arena, items) : cljVector(*state.arena, items);
  state.items.dropTo(mark);
  return atOffset(result, offsetOf(state, opener));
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

// The string's contents, escapes decoded. A string without escapes is a view
// of the text; one with escapes is decoded straight into the arena.
CljVal readStringTok(State& state) {
  const char* const opener = state.cursor.at;
  const char* const contents = opener + 1;
  const char* const end = state.cursor.end;
  const auto findQuote = [end](const char* from) {
    const void* quote = std::memchr(from, '"', static_cast<std::size_t>(end - from));
    return quote ? static_cast<const char*>(quote) : end;
  };
  // The first quote is searched again only when an escape turns out to have
  // taken it, so each byte is looked at a bounded number of times.
  const char* at = contents;
  const char* quote = findQuote(at);
  bool hasEscapes = false;
  for (;;) {
    const void* backslash = std::memchr(at, '\\', static_cast<std::size_t>(quote - at));
    if (!backslash) {
      at = quote;
      break;
    }
    hasEscapes = true;
    // The byte after a backslash is taken whatever it is, a quote included.
    at = static_cast<const char*>(backslash) + 2;
    if (at >= end) {
      at = end;
      break;
    }
    if (at > quote) quote = findQuote(at);
  }
  if (at == end) throw ReaderError("Unterminated string", offsetOf(state, opener));
  state.cursor.at = at + 1;
  const std::string_view raw(contents, static_cast<std::size_t>(at - contents));
  if (!hasEscapes) return atOffset(viewString(*state.arena, raw), offsetOf(state, opener));

  char* decoded = static_cast<char*>(state.arena->allocate(raw.size()));
  std::size_t length = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char byte = raw[i];
    if (byte == '\\' && i + 1 < raw.size()) {
      decoded[length++] = decodeEscape(raw[++i]);
    } else {
      decoded[length++] = byte;
    }
  }
  return atOffset(viewString(*state.arena, std::string_view(decoded, length)), offsetOf(state, opener));
}

const char* skipDigits(const char* at, const char* end) {
  while (at < end && isDigit(*at)) ++at;
  return at;
}

const char* skipSymbolBytes(const char* at, const char* end) {
  while (at < end && isSymbolByte(*at)) ++at;
  return at;
}

// How a token was scanned, which readAtom needs to classify it: a number
// with or without a decimal point, or another token.
enum class TokenScan { integer, decimal, signOrColon, symbolRun };

// The token at the cursor, possibly empty; it is a view of the text.
std::string_view readNumberOrSym(State& state, TokenScan& scan) {
  const char* const start = state.cursor.at;
  const char* const end = state.cursor.end;
  const ByteClass first = classOf(*start);
  const char* stop;
  if (first == digitByte || (first == signByte && start + 1 < end && isDigit(start[1]))) {
    scan = TokenScan::integer;
    stop = skipDigits(start + 1, end);
    if (stop < end && *stop == '.') {
      scan = TokenScan::decimal;
      stop = skipDigits(stop + 1, end);
    }
  } else if (first == signByte || first == colonByte) {
    scan = TokenScan::signOrColon;
    stop = skipSymbolBytes(start + 1, end);
  } else {
    scan = TokenScan::symbolRun;
    stop = skipSymbolBytes(start, end);
  }
  state.cursor.at = stop;
  return {start, static_cast<std::size_t>(stop - start)};
}

// After one sign is set aside: non-empty, digits and at most one ".".
bool isNumericToken(std::string_view token, bool& hasPoint) {
  if (token[0] == '-' || token[0] == '+') token.remove_prefix(1);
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

CljVal integerValue(std::string_view token, std::uint32_t offset) {
  const bool negative = token[0] == '-';
  if (token[0] == '-' || token[0] == '+') token.remove_prefix(1);
  // Accumulate the magnitude unsigned: the most negative value has no
  // positive counterpart.
  std::uint64_t magnitude = 0;
  if (token.size() <= 18) {
    // Below 10^18, far inside the range.
    for (char c : token) magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
  } else {
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (char c : token) {
      const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
      if (magnitude > (limit - digit) / 10) throw ValueError("Parsed integer outside of valid range", offset);
      magnitude = magnitude * 10 + digit;
    }
  }
  const std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return cljInt(value);
}

CljVal floatValue(std::string_view token) {
  const bool negative = token[0] == '-';
  if (token[0] == '-' || token[0] == '+') token.remove_prefix(1);
  // Most literals have few digits: then the digits as an integer and the power
  // of ten are both exact doubles, and one division rounds their quotient to
  // the nearest double, ties to even, exactly as a full conversion would.
  std::uint64_t digits = 0;
  int digitCount = 0;
  int fractionDigits = 0;
  bool afterPoint = false;
  for (const char c : token) {
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    fractionDigits += afterPoint ? 1 : 0;
    if (++digitCount > 15) break;
  }
  if (digitCount <= 15) {
    const double magnitude = static_cast<double>(digits) / exactPowersOfTen[fractionDigits];
    return cljFloat(negative ? -magnitude : magnitude);
  }
  double magnitude = 0.0;
  if (token.find_first_of("0123456789") != std::string_view::npos) {
    const auto result = std::from_chars(token.data(), token.data() + token.size(), magnitude, std::chars_format::fixed);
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
  const char* const start = state.cursor.at;
  TokenScan scan;
  const std::string_view token = readNumberOrSym(state, scan);
  const std::uint32_t offset = offsetOf(state, start);
  if (token.empty()) throw ReaderError("Empty token at position " + std::to_string(offset), offset);
  // A number scan gives a numeric token; a symbol run is numeric only in
  // forms such as ".5" and "-.".
  if (scan == TokenScan::integer) return atOffset(integerValue(token, offset), offset);
  if (scan == TokenScan::decimal) return atOffset(floatValue(token), offset);
  const char first = token[0];
  if (first == ':') return atOffset(viewKeyword(*state.arena, token.substr(1)), offset);
  if (first == '.' || (classOf(first) == signByte && token.size() > 1 && token[1] == '.')) {
    bool hasPoint = false;
    if (isNumericToken(token, hasPoint)) {
      return atOffset(hasPoint ? floatValue(token) : integerValue(token, offset), offset);
    }
  }
  if (token.size() <= 5 && (first == 'n' || first == 't' || first == 'f')) {
    if (token == "nil") return atOffset(cljNil(), offset);
    if (token == "true") return atOffset(cljBool(true), offset);
    if (token == "false") return atOffset(cljBool(false), offset);
  }
  return atOffset(viewSymbol(*state.arena, token), offset);
}

// Entering a list, vector or quote shorthand: one level deeper, bounded. The
// level is left by the caller when the construct is read.
void enterNesting(State& state) { state.nesting.enter(state.cursor.offset()); }

CljVal readQuoted(State& state) {
  const char* const quote = state.cursor.at;
  ++state.cursor.at;
  skipWhitespaceAndComments(state);
  if (state.cursor.atEnd()) throw ReaderError("Unexpected end of input", offsetOf(state, quote));
  const CljVal elements[2] = {atOffset(viewSymbol(*state.arena, "quote"), offsetOf(state, quote)), readFormHere(state)};
  return atOffset(cljList(*state.arena, elements), offsetOf(state, quote));
}

// The form that starts at the cursor, which is on a byte that is neither
// whitespace nor part of a comment.
CljVal readFormHere(State& state) {
  CljVal form;
  switch (classOf(*state.cursor.at)) {
    case listByte:
      enterNesting(state);
      form = readList(state);
      break;
    case vectorByte:
      enterNesting(state);
      form = readVector(state);
      break;
    case stringByte: return readStringTok(state);
    case quoteByte:
      enterNesting(state);
      form = readQuoted(state);
      break;
    default: return readAtom(state);
  }
  state.nesting.leave();
  return form;
}

CljVal readForm(State& state) {
  skipWhitespaceAndComments(state);
  if (state.cursor.atEnd()) throw ReaderError("Unexpected end of input", state.cursor.offset());
  return readFormHere(state);
}

}  // namespace

bool isSymChar(unsigned char byte) { return byteClasses[byte] >= quoteByte; }

FormReader::FormReader(std::string_view text, CljArena& arena) : state_{TextCursor(text), &arena, {}, {}} {
  refuseOversizedText(text);
}

bool FormReader::atEnd() {
  skipWhitespaceAndComments(state_);
  return state_.cursor.atEnd();
}

CljVal FormReader::next() { return readForm(state_); }

ReadResult readAll(std::string_view text) {
  ReadResult result;
  FormReader reader(text, result.arena);
  while (!reader.atEnd()) result.forms.push_back(reader.next());
  return result;
}

}  // namespace pellux
