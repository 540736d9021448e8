// Clojure's syntax, as LispReader reads it: the rules of the reader of
// `build` and `exec`, over the shared cursor.
//
// As in Clojure, whitespace (commas included) and the terminating macro
// characters end a token; a number runs to any macro character; each macro
// character where a form starts has its reader below, and `#` dispatches on
// the character after it. Some constructs read as nothing (`#_ form`, `#!`,
// a reader conditional with no branch for Clojure), so reading the next form
// may pass over several of them. Reading a sequence collects its elements
// on the shared item stack.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reader/clojure_namespaces.hpp"
#include "reader/clojure_numbers.hpp"
#include "reader/reader.hpp"
#include "reader/cursor.hpp"
#include "reader/literal_keys.hpp"
#include "reader/syntax_quote.hpp"
#include "text/lines.hpp"
#include "text/utf8.hpp"

namespace pellux {

struct ClojureFormReader::State {
  TextCursor cursor;
  CljArena* arena;
  // Holds what a top-level `#_` or unused reader conditional reads, which
  // is dropped at once.
  CljArena scratch;
  ClojureReadOptions options;
  Nesting nesting;
  ItemStack items;
  clojure::NamespaceScope names;
  std::uint64_t nextId = 1;  // of the names #() and x# generate
  // Inside #(): the parameter names its % forms asked for, by number (-1
  // for %&).
  std::optional<std::map<int, std::string>> fnArgs;
  // Inside a reader conditional's branch for another platform, where an
  // unknown tag is no error.
  int suppressed = 0;
  // Forms a #?@ spliced in, read next.
  std::deque<CljVal> pending;

  State(std::string_view text, CljArena& into, ClojureReadOptions readOptions)
      : cursor(text), arena(&into), options(readOptions) {}
};

namespace {

using State = ClojureFormReader::State;

// ---- characters -------------------------------------------------------------

enum : std::uint8_t { whitespaceBit = 1, terminatingBit = 2, macroBit = 4 };

constexpr std::array<std::uint8_t, 256> makeByteClasses() {
  std::array<std::uint8_t, 256> classes{};
  // Java's Character.isWhitespace below 0x80, and the comma.
  for (unsigned char c : std::string_view("\t\n\v\f\r\x1C\x1D\x1E\x1F ,")) classes[c] = whitespaceBit;
  for (unsigned char c : std::string_view("\";@^`~()[]{}\\")) classes[c] = terminatingBit | macroBit;
  for (unsigned char c : std::string_view("#'%")) classes[c] = macroBit;
  return classes;
}

constexpr std::array<std::uint8_t, 256> byteClasses = makeByteClasses();

bool hasClass(char byte, std::uint8_t bits) { return (byteClasses[static_cast<unsigned char>(byte)] & bits) != 0; }
bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

// The length of the whitespace character at `at`, or 0: the ASCII ones, the
// comma, and the Unicode spaces Java counts (U+1680, U+2000 to U+2006,
// U+2008 to U+200A, U+2028, U+2029, U+205F, U+3000).
std::size_t whitespaceLength(const char* at, const char* end) {
  if (hasClass(*at, whitespaceBit)) return 1;
  const auto byte = static_cast<unsigned char>(*at);
  if (byte < 0xE1 || byte > 0xE3 || end - at < 3) return 0;
  const DecodedChar decoded = decodeUtf8(at, end);
  const std::uint32_t c = decoded.codePoint;
  const bool space = c == 0x1680 || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) || c == 0x2028 ||
                     c == 0x2029 || c == 0x205F || c == 0x3000;
  return space ? decoded.length : 0;
}

bool endsToken(const char* at, const char* end) { return hasClass(*at, terminatingBit) || whitespaceLength(at, end) != 0; }
bool endsNumber(const char* at, const char* end) { return hasClass(*at, macroBit) || whitespaceLength(at, end) != 0; }

// The text of the character at `at`, for messages that quote it.
std::string_view characterAt(const char* at, const char* end) { return {at, decodeUtf8(at, end).length}; }

// ---- errors -------------------------------------------------------------------

[[noreturn]] void fail(const std::string& message, std::uint32_t offset) { throw ReaderError(message, offset); }

[[noreturn]] void failEndOfDelimited(const State& state, std::uint32_t opener) {
  fail("EOF while reading, starting at line " + std::to_string(locateOffset(state.cursor.text(), opener).line), opener);
}

// ---- the reading loop ---------------------------------------------------------

enum class Outcome { form, closed, end };

bool readOne(State& state, CljVal& out, bool topLevel);

void skipWhitespace(State& state) {
  TextCursor& cursor = state.cursor;
  while (!cursor.atEnd()) {
    const std::size_t length = whitespaceLength(cursor.at, cursor.end);
    if (length == 0) return;
    cursor.at += length;
  }
}

// The next form, the closer `closer` (none when 0), or the end of the text.
Outcome readNext(State& state, CljVal& out, char closer = 0, bool topLevel = false) {
  for (;;) {
    if (!state.pending.empty()) {
      out = state.pending.front();
      state.pending.pop_front();
      return Outcome::form;
    }
    skipWhitespace(state);
    if (state.cursor.atEnd()) return Outcome::end;
    if (closer != 0 && *state.cursor.at == closer) {
      ++state.cursor.at;
      return Outcome::closed;
    }
    if (readOne(state, out, topLevel)) return Outcome::form;
  }
}

// The form a construct that starts at `start` must be followed by.
CljVal readRequired(State& state, std::uint32_t start) {
  CljVal form;
  if (readNext(state, form) != Outcome::form) fail("EOF while reading", start);
  return form;
}

// One level deeper for the construct being read, left when it is read.
struct Level {
  Nesting& nesting;
  Level(State& state, std::uint32_t offset) : nesting(state.nesting) { nesting.enter(offset); }
  ~Level() { nesting.leave(); }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
};

// Reads the elements up to `closer` onto the item stack; returns where they
// start on it.
std::size_t readDelimited(State& state, char closer, std::uint32_t opener) {
  const std::size_t mark = state.items.mark();
  for (;;) {
    CljVal item;
    switch (readNext(state, item, closer)) {
      case Outcome::form: state.items.push(item); break;
      case Outcome::closed: return mark;
      case Outcome::end: failEndOfDelimited(state, opener);
    }
  }
}

// ---- atoms --------------------------------------------------------------------

std::string_view readTokenFrom(State& state, const char* start) {
  TextCursor& cursor = state.cursor;
  cursor.at = start;
  while (!cursor.atEnd() && !endsToken(cursor.at, cursor.end)) ++cursor.at;
  return {start, static_cast<std::size_t>(cursor.at - start)};
}

CljVal readNumber(State& state) {
  TextCursor& cursor = state.cursor;
  const char* const start = cursor.at;
  ++cursor.at;
  while (!cursor.atEnd() && !endsNumber(cursor.at, cursor.end)) ++cursor.at;
  const std::string_view token(start, static_cast<std::size_t>(cursor.at - start));
  const std::uint32_t offset = cursor.offsetOf(start);
  return atOffset(clojure::readNumberToken(token, *state.arena, offset), offset);
}

// The namespace and name groups of Clojure's symbol pattern,
// ([\D&&[^/]].*/)?(/|[\D&&[^/]][^/]*), when `text` matches it whole.
struct SymbolParts {
  std::string_view ns;  // with its final slash; empty when absent
  std::string_view name;
};

bool startsName(char c) { return c != '/' && !isDigit(c); }

std::optional<SymbolParts> matchSymbolPattern(std::string_view text) {
  if (text == "/") return SymbolParts{{}, text};
  if (text.empty()) return std::nullopt;
  const std::size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) {
    if (!startsName(text[0])) return std::nullopt;
    return SymbolParts{{}, text};
  }
  // A name of "/" alone, after a namespace: "clojure.core//".
  if (slash + 1 == text.size()) {
    const std::string_view ns = text.substr(0, slash);
    if (ns.size() < 2 || !ns.ends_with('/') || !startsName(ns[0])) return std::nullopt;
    return SymbolParts{ns, "/"};
  }
  const std::string_view ns = text.substr(0, slash + 1);
  const std::string_view name = text.substr(slash + 1);
  if (!startsName(ns[0]) || !startsName(name[0])) return std::nullopt;
  return SymbolParts{ns, name};
}

// A token that is no number: nil, true, false, a keyword or a symbol.
CljVal interpretToken(State& state, std::string_view token, std::uint32_t offset) {
  if (token == "nil") return atOffset(cljNil(), offset);
  if (token == "true") return atOffset(cljBool(true), offset);
  if (token == "false") return atOffset(cljBool(false), offset);
  const auto invalid = [&token, offset]() { fail("Invalid token: " + std::string(token), offset); };
  const bool keyword = token[0] == ':';
  // The pattern's optional leading colon is taken when what follows matches.
  std::optional<SymbolParts> parts = keyword ? matchSymbolPattern(token.substr(1)) : std::nullopt;
  if (!parts) parts = matchSymbolPattern(token);
  if (!parts || parts->ns.ends_with(":/") || parts->name.ends_with(':') ||
      token.find("::", 1) != std::string_view::npos) {
    invalid();
  }
  if (token.starts_with("::")) {
    // Auto-resolved: in the current namespace, or the one an alias names.
    const std::string_view rest = token.substr(2);
    const std::size_t slash = rest.find('/');
    std::string text;
    if (slash == std::string_view::npos || rest == "/") {
      text = std::string(state.names.current()) + "/" + std::string(rest);
    } else {
      const std::optional<std::string> target = state.names.aliasTarget(rest.substr(0, slash));
      if (!target) invalid();
      text = *target + "/" + std::string(rest.substr(slash + 1));
    }
    return atOffset(cljKeyword(*state.arena, text), offset);
  }
  if (keyword) return atOffset(viewKeyword(*state.arena, token.substr(1)), offset);
  return atOffset(viewSymbol(*state.arena, token), offset);
}

CljVal readTokenForm(State& state, const char* start) {
  const std::string_view token = readTokenFrom(state, start);
  return interpretToken(state, token, state.cursor.offsetOf(start));
}

// ---- strings and characters -----------------------------------------------------

int hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// UTF-16 code units as \u escapes give them: a high surrogate waits for the
// low one after it, and one left alone writes "?", as Java's encoder does.
struct Utf16Joiner {
  std::string& out;
  std::uint32_t high = 0;

  void flush() {
    if (high != 0) out += '?';
    high = 0;
  }
  void add(std::uint32_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      flush();
      high = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (high == 0) {
        out += '?';
      } else {
        appendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
        high = 0;
      }
    } else {
      flush();
      appendUtf8(out, unit);
    }
  }
};

// The digits of a \uXXXX or \NNN escape in a string after its first, as
// LispReader's readUnicodeChar takes them: up to `length` digits in all,
// stopping early at whitespace or a macro character.
std::uint32_t readEscapeDigits(State& state, int first, int base, int length, bool exact, std::uint32_t escape) {
  TextCursor& cursor = state.cursor;
  std::uint32_t value = static_cast<std::uint32_t>(first);
  int count = 1;
  for (; count < length; ++count) {
    if (cursor.atEnd() || endsNumber(cursor.at, cursor.end)) break;
    const int digit = hexDigit(*cursor.at);
    if (digit < 0 || digit >= base) fail("Invalid digit: " + std::string(characterAt(cursor.at, cursor.end)), escape);
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    ++cursor.at;
  }
  if (count != length && exact) {
    fail("Invalid character length: " + std::to_string(count) + ", should be: " + std::to_string(length), escape);
  }
  return value;
}

// One escape, the cursor after its backslash.
void readStringEscape(State& state, Utf16Joiner& contents, const char* backslash, std::uint32_t opener) {
  TextCursor& cursor = state.cursor;
  const std::uint32_t escape = cursor.offsetOf(backslash);
  if (cursor.atEnd()) fail("EOF while reading string", opener);
  const char c = *cursor.at++;
  switch (c) {
    case 't': return contents.add('\t');
    case 'r': return contents.add('\r');
    case 'n': return contents.add('\n');
    case '\\': return contents.add('\\');
    case '"': return contents.add('"');
    case 'b': return contents.add('\b');
    case 'f': return contents.add('\f');
    case 'u': {
      if (cursor.atEnd()) fail("EOF while reading string", opener);
      const int first = hexDigit(*cursor.at);
      if (first < 0) fail("Invalid unicode escape: \\u" + std::string(characterAt(cursor.at, cursor.end)), escape);
      ++cursor.at;
      return contents.add(readEscapeDigits(state, first, 16, 4, true, escape));
    }
    default: break;
  }
  if (!isDigit(c)) {
    fail("Unsupported escape character: \\" + std::string(characterAt(cursor.at - 1, cursor.end)), escape);
  }
  if (c > '7') fail("Invalid digit: " + std::string(1, c), escape);
  const std::uint32_t value = readEscapeDigits(state, c - '0', 8, 3, false, escape);
  if (value > 0377) fail("Octal escape sequence must be in range [0, 377].", escape);
  contents.add(value);
}

// A string without escapes is a view of the text; one with escapes is
// decoded into the arena.
CljVal readString(State& state) {
  TextCursor& cursor = state.cursor;
  const char* const opener = cursor.at;
  const std::uint32_t offset = cursor.offsetOf(opener);
  const char* const contents = opener + 1;
  const char* at = contents;
  while (at < cursor.end && *at != '"' && *at != '\\') ++at;
  if (at == cursor.end) fail("EOF while reading string", offset);
  if (*at == '"') {
    cursor.at = at + 1;
    return atOffset(viewString(*state.arena, {contents, static_cast<std::size_t>(at - contents)}), offset);
  }
  std::string decoded(contents, at);
  Utf16Joiner joiner{decoded};
  cursor.at = at;
  for (;;) {
    if (cursor.atEnd()) fail("EOF while reading string", offset);
    const char c = *cursor.at;
    if (c == '"') break;
    if (c == '\\') {
      const char* const backslash = cursor.at++;
      readStringEscape(state, joiner, backslash, offset);
      continue;
    }
    joiner.flush();
    decoded += c;
    ++cursor.at;
  }
  joiner.flush();
  ++cursor.at;
  return atOffset(cljString(*state.arena, decoded), offset);
}

// The length Java gives a text: UTF-16 code units.
std::size_t utf16Length(std::string_view text) {
  std::size_t length = 0;
  for (const char* at = text.data(); at < text.data() + text.size();) {
    const DecodedChar decoded = decodeUtf8(at, text.data() + text.size());
    length += decoded.codePoint > 0xFFFF ? 2 : 1;
    at += decoded.length;
  }
  return length;
}

// \c, \newline and the other names, \uXXXX, \oNNN. The first character
// after the backslash belongs to the token whatever it is.
CljVal readCharacter(State& state) {
  TextCursor& cursor = state.cursor;
  const char* const backslash = cursor.at++;
  const std::uint32_t offset = cursor.offsetOf(backslash);
  if (cursor.atEnd()) fail("EOF while reading character", offset);
  const DecodedChar first = decodeUtf8(cursor.at, cursor.end);
  const char* const start = cursor.at;
  cursor.at += first.length;
  while (!cursor.atEnd() && !endsToken(cursor.at, cursor.end)) ++cursor.at;
  const std::string_view token(start, static_cast<std::size_t>(cursor.at - start));
  const auto character = [offset](std::uint32_t codePoint) { return atOffset(cljChar(codePoint), offset); };
  if (token.size() == first.length && first.codePoint <= 0xFFFF) return character(first.codePoint);
  static constexpr std::pair<std::string_view, std::uint32_t> names[] = {
      {"newline", '\n'}, {"space", ' '}, {"tab", '\t'}, {"backspace", '\b'}, {"formfeed", '\f'}, {"return", '\r'}};
  for (const auto& [name, codePoint] : names) {
    if (token == name) return character(codePoint);
  }
  const auto digitsIn = [&](std::string_view digits, int base) {
    std::uint32_t value = 0;
    for (const char* at = digits.data(); at < digits.data() + digits.size(); ++at) {
      const int digit = hexDigit(*at);
      if (digit < 0 || digit >= base) fail("Invalid digit: " + std::string(characterAt(at, cursor.end)), offset);
      value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    return value;
  };
  if (token[0] == 'u') {
    if (utf16Length(token) != 5) fail("Invalid unicode character: \\" + std::string(token), offset);
    const std::uint32_t value = digitsIn(token.substr(1), 16);
    if (value >= 0xD800 && value <= 0xDFFF) {
      char hex[8];
      const char* const stop = std::to_chars(hex, hex + sizeof hex, value, 16).ptr;
      fail("Invalid character constant: \\u" + std::string(hex, static_cast<std::size_t>(stop - hex)), offset);
    }
    return character(value);
  }
  if (token[0] == 'o') {
    const std::size_t length = utf16Length(token) - 1;
    if (length > 3) fail("Invalid octal escape sequence length: " + std::to_string(length), offset);
    const std::uint32_t value = digitsIn(token.substr(1), 8);
    if (value > 0377) fail("Octal escape sequence must be in range [0, 377].", offset);
    return character(value);
  }
  fail("Unsupported character: \\" + std::string(token), offset);
}

// ---- collections ----------------------------------------------------------------

CljVal readList(State& state) {
  const std::uint32_t opener = state.cursor.offset();
  Level level(state, opener);
  ++state.cursor.at;
  const std::size_t mark = readDelimited(state, ')', opener);
  const CljVal list = cljList(*state.arena, state.items.since(mark));
  state.items.dropTo(mark);
  return atOffset(list, opener);
}

CljVal readVector(State& state) {
  const std::uint32_t opener = state.cursor.offset();
  Level level(state, opener);
  ++state.cursor.at;
  const std::size_t mark = readDelimited(state, ']', opener);
  const CljVal vector = cljVector(*state.arena, state.items.since(mark));
  state.items.dropTo(mark);
  return atOffset(vector, opener);
}

// A map of the key and value forms on the item stack from `mark`; a key
// that repeats one before it is the error Clojure gives.
CljVal finishMap(State& state, std::size_t mark, std::uint32_t opener) {
  const std::span<const CljVal> forms = state.items.since(mark);
  std::vector<CljPair> pairs(forms.size() / 2);
  std::vector<CljVal> keys(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    pairs[i] = {forms[2 * i], forms[2 * i + 1]};
    keys[i] = forms[2 * i];
  }
  state.items.dropTo(mark);
  // Clojure makes an array map of up to eight entries, checked pair by
  // pair, and a hash map of more.
  clojure::Duplicate duplicate;
  if (clojure::findDuplicate(keys, keys.size() <= 8, duplicate)) {
    fail("Duplicate key: " + clojure::keyText(keys[duplicate.named]), keys[duplicate.at].offset);
  }
  return atOffset(cljMap(*state.arena, pairs), opener);
}

CljVal readMap(State& state) {
  const std::uint32_t opener = state.cursor.offset();
  Level level(state, opener);
  ++state.cursor.at;
  const std::size_t mark = readDelimited(state, '}', opener);
  if (state.items.since(mark).size() % 2 != 0) fail("Map literal must contain an even number of forms", opener);
  return finishMap(state, mark, opener);
}

// After "#{" .
CljVal readSet(State& state, std::uint32_t opener) {
  Level level(state, opener);
  const std::size_t mark = readDelimited(state, '}', opener);
  const std::span<const CljVal> elements = state.items.since(mark);
  clojure::Duplicate duplicate;
  if (clojure::findDuplicate(elements, false, duplicate)) {
    fail("Duplicate key: " + clojure::keyText(elements[duplicate.named]), elements[duplicate.at].offset);
  }
  const CljVal set = cljSet(*state.arena, elements);
  state.items.dropTo(mark);
  return atOffset(set, opener);
}

// ---- reader macros ----------------------------------------------------------------

// 'x, @x, ~x, ~@x and #'x: (WRAPPER x), the cursor after the macro.
CljVal readWrapped(State& state, std::string_view wrapper, std::uint32_t start) {
  Level level(state, start);
  const CljVal items[] = {atOffset(viewSymbol(*state.arena, wrapper), start), readRequired(state, start)};
  return atOffset(cljList(*state.arena, items), start);
}

// ^meta form, the cursor after the caret: the metadata must be of a kind
// that can be metadata, the form of a kind that can carry it; then the form
// is read without it.
CljVal readMeta(State& state, std::uint32_t start) {
  Level level(state, start);
  const CljVal meta = readRequired(state, start);
  if (meta.kind != ckSymbol && meta.kind != ckString && meta.kind != ckKeyword && meta.kind != ckMap) {
    fail("Metadata must be Symbol,Keyword,String or Map", meta.offset);
  }
  const CljVal form = readRequired(state, start);
  const bool carries = form.kind == ckSymbol || form.kind == ckList || form.kind == ckVector ||
                       form.kind == ckMap || form.kind == ckSet;
  if (!carries) fail("Metadata can only be applied to IMetas", form.offset);
  return form;
}

CljVal readSyntaxQuote(State& state, std::uint32_t start) {
  Level level(state, start);
  const CljVal form = readRequired(state, start);
  clojure::SyntaxQuoteContext context{*state.arena, state.names, state.nextId};
  return clojure::syntaxQuote(form, start, context);
}

// #"...": the text up to the closing quote, each backslash kept with the
// character after it.
CljVal readRegex(State& state, std::uint32_t start) {
  TextCursor& cursor = state.cursor;
  const char* const contents = cursor.at;
  for (;;) {
    if (cursor.atEnd()) fail("EOF while reading regex", start);
    const char c = *cursor.at++;
    if (c == '"') break;
    if (c == '\\') {
      if (cursor.atEnd()) fail("EOF while reading regex", start);
      ++cursor.at;
    }
  }
  const std::string_view source(contents, static_cast<std::size_t>(cursor.at - 1 - contents));
  return atOffset(cljTextValue(ckRegex, *state.arena, source), start);
}

CljVal argumentSymbol(State& state, int number, std::uint32_t offset) {
  std::string name = number == -1 ? "rest" : "p" + std::to_string(number);
  name += "__" + std::to_string(state.nextId++) + "#";
  return atOffset(cljSymbol(*state.arena, name), offset);
}

// The parameter a % form inside #() stands for, made the first time it is
// asked for.
CljVal registerArgument(State& state, int number, std::uint32_t offset) {
  std::map<int, std::string>& arguments = *state.fnArgs;
  if (const auto found = arguments.find(number); found != arguments.end()) {
    return atOffset(cljSymbol(*state.arena, found->second), offset);
  }
  const CljVal symbol = argumentSymbol(state, number, offset);
  arguments.emplace(number, std::string(symbol.symName()));
  return symbol;
}

double approximateValue(std::string_view text) {
  double value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range) {
    value = text.starts_with('-') ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  return value;
}

// Java's intValue of a number read after %.
int argumentNumber(const CljVal& number) {
  double value = 0;
  switch (number.kind) {
    case ckInt: return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(number.intVal())));
    case ckFloat: value = number.floatVal(); break;
    default: {
      // Big integers, ratios and big decimals: their value, truncated.
      const std::string_view text = number.numberText();
      const std::size_t slash = text.find('/');
      value = approximateValue(text.substr(0, slash));
      if (slash != std::string_view::npos) value /= approximateValue(text.substr(slash + 1));
    }
  }
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// %, %N or %& inside #(); elsewhere a % begins a symbol.
CljVal readArgument(State& state) {
  TextCursor& cursor = state.cursor;
  const char* const percent = cursor.at;
  const std::uint32_t offset = cursor.offsetOf(percent);
  if (!state.fnArgs) return readTokenForm(state, percent);
  ++cursor.at;
  if (cursor.atEnd() || endsToken(cursor.at, cursor.end)) return registerArgument(state, 1, offset);
  Level level(state, offset);
  const CljVal after = readRequired(state, offset);
  if (after.kind == ckSymbol && after.symName() == "&") return registerArgument(state, -1, offset);
  const bool number = after.kind == ckInt || after.kind == ckFloat || after.kind == ckBigInt ||
                      after.kind == ckRatio || after.kind == ckBigDec;
  if (!number) fail("arg literal must be %, %& or %integer", offset);
  return registerArgument(state, argumentNumber(after), offset);
}

constexpr int maxPositionalParameters = 20;

// #(...): (fn* [PARAMS] (...)), with a parameter for each number up to the
// highest asked for, then & and the rest parameter if %& was.
CljVal readFunction(State& state, std::uint32_t start) {
  if (state.fnArgs) fail("Nested #()s are not allowed", start);
  state.fnArgs.emplace();
  const CljVal body = readList(state);
  std::map<int, std::string> arguments = std::move(*state.fnArgs);
  state.fnArgs.reset();
  std::vector<CljVal> parameters;
  const int highest = arguments.empty() ? 0 : arguments.rbegin()->first;
  // Clojure's compiler takes no more; its message, before the reader would
  // make a parameter for every number up to a %2147483647.
  if (highest > maxPositionalParameters) fail("Can't specify more than 20 params", start);
  for (int number = 1; number <= highest; ++number) {
    const auto found = arguments.find(number);
    parameters.push_back(found != arguments.end() ? atOffset(cljSymbol(*state.arena, found->second), start)
                                                  : argumentSymbol(state, number, start));
  }
  if (const auto rest = arguments.find(-1); rest != arguments.end()) {
    parameters.push_back(atOffset(viewSymbol(*state.arena, "&"), start));
    parameters.push_back(atOffset(cljSymbol(*state.arena, rest->second), start));
  }
  const CljVal items[] = {atOffset(viewSymbol(*state.arena, "fn*"), start),
                          atOffset(cljVector(*state.arena, parameters), start), body};
  return atOffset(cljList(*state.arena, items), start);
}

// ##Inf, ##-Inf, ##NaN.
CljVal readSymbolicValue(State& state, std::uint32_t start) {
  Level level(state, start);
  const CljVal name = readRequired(state, start);
  if (name.kind != ckSymbol) fail("Invalid token: ##" + clojure::keyText(name), start);
  const std::string_view text = name.symName();
  double value = 0;
  if (text == "Inf") {
    value = std::numeric_limits<double>::infinity();
  } else if (text == "-Inf") {
    value = -std::numeric_limits<double>::infinity();
  } else if (text == "NaN") {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    fail("Unknown symbolic value: ##" + std::string(text), start);
  }
  return atOffset(cljFloat(value), start);
}

bool isKeywordNamed(const CljVal& form, std::string_view name) {
  return form.kind == ckKeyword && form.kwName() == name;
}

// #?(...) and #?@(...), the cursor after the "?": the form after the first
// feature that is :clj or :default, or nothing when none is. Spliced, the
// form's elements are read next, in place of the conditional.
bool readConditional(State& state, CljVal& out, std::uint32_t start, bool topLevel) {
  TextCursor& cursor = state.cursor;
  if (!state.options.readerConditionals) fail("Conditional read not allowed", start);
  if (cursor.atEnd()) fail("EOF while reading character", start);
  const bool splicing = *cursor.at == '@';
  if (splicing) ++cursor.at;
  skipWhitespace(state);
  if (cursor.atEnd()) fail("EOF while reading character", start);
  if (*cursor.at != '(') fail("read-cond body must be a list", start);
  const std::uint32_t opener = cursor.offset();
  Level level(state, opener);
  ++cursor.at;
  const std::size_t line = locateOffset(cursor.text(), opener).line;
  std::optional<CljVal> chosen;
  for (;;) {
    CljVal form;
    if (!chosen) {
      const Outcome feature = readNext(state, form, ')');
      if (feature == Outcome::end) failEndOfDelimited(state, opener);
      if (feature == Outcome::closed) break;
      if (isKeywordNamed(form, "else") || isKeywordNamed(form, "none")) {
        fail("Feature name " + clojure::keyText(form) + " is reserved.", form.offset);
      }
      if (form.kind != ckKeyword) fail("Feature should be a keyword: " + clojure::keyText(form), form.offset);
      if (isKeywordNamed(form, "clj") || isKeywordNamed(form, "default")) {
        const Outcome branch = readNext(state, form, ')');
        if (branch == Outcome::end) failEndOfDelimited(state, opener);
        if (branch == Outcome::closed) {
          fail("read-cond starting on line " + std::to_string(line) + " requires an even number of forms", opener);
        }
        chosen = form;
      }
    }
    // What follows a chosen branch, and the branch of another platform, is
    // read and dropped.
    ++state.suppressed;
    const Outcome skipped = readNext(state, form, ')');
    --state.suppressed;
    if (skipped == Outcome::end) failEndOfDelimited(state, opener);
    if (skipped == Outcome::closed) break;
  }
  if (!chosen) return false;
  if (!splicing) {
    out = *chosen;
    return true;
  }
  if (chosen->kind != ckList && chosen->kind != ckVector) {
    fail("Spliced form list in read-cond-splicing must implement java.util.List", chosen->offset);
  }
  if (topLevel) fail("Reader conditional splicing not allowed at the top level.", start);
  const std::span<const CljVal> spliced = chosen->items();
  state.pending.insert(state.pending.begin(), spliced.begin(), spliced.end());
  return false;
}

// #:ns{...}, #::{...} and #::alias{...}, the cursor after the colon: keys
// without a namespace take the map's, keys in "_" lose theirs.
CljVal readNamespacedMap(State& state, std::uint32_t start) {
  TextCursor& cursor = state.cursor;
  Level level(state, start);
  const bool automatic = !cursor.atEnd() && *cursor.at == ':';
  if (automatic) ++cursor.at;
  std::optional<CljVal> name;
  if (!cursor.atEnd() && whitespaceLength(cursor.at, cursor.end) != 0) {
    if (!automatic) fail("Namespaced map must specify a namespace", start);
    skipWhitespace(state);
    if (cursor.atEnd() || *cursor.at != '{') fail("Namespaced map must specify a namespace", start);
  } else if (cursor.atEnd() || *cursor.at != '{') {
    name = readRequired(state, start);
    skipWhitespace(state);
  }
  if (cursor.atEnd() || *cursor.at != '{') fail("Namespaced map must specify a map", start);
  const auto invalidName = [&name, start]() {
    fail("Namespaced map must specify a valid namespace: " + (name ? clojure::keyText(*name) : "null"), start);
  };
  const bool qualified = name && name->kind == ckSymbol && name->symName().find('/') != std::string_view::npos &&
                         name->symName() != "/";
  std::string ns;
  if (automatic && !name) {
    ns = std::string(state.names.current());
  } else if (!name || name->kind != ckSymbol || qualified) {
    invalidName();
  } else if (automatic) {
    const std::optional<std::string> target = state.names.aliasTarget(name->symName());
    if (!target) fail("Unknown auto-resolved namespace alias: " + std::string(name->symName()), start);
    ns = *target;
  } else {
    ns = std::string(name->symName());
  }
  const std::uint32_t opener = cursor.offset();
  ++cursor.at;
  const std::size_t mark = readDelimited(state, '}', opener);
  if (state.items.since(mark).size() % 2 != 0) {
    fail("Namespaced map literal must contain an even number of forms", start);
  }
  // The keys are qualified in place on the item stack.
  const std::span<const CljVal> forms = state.items.since(mark);
  std::vector<CljVal> qualifiedForms(forms.begin(), forms.end());
  for (std::size_t i = 0; i < qualifiedForms.size(); i += 2) {
    CljVal& key = qualifiedForms[i];
    if (key.kind != ckKeyword && key.kind != ckSymbol) continue;
    const std::string_view text = key.kind == ckKeyword ? key.kwName() : key.symName();
    const std::size_t slash = text.find('/');
    std::string renamed;
    if (slash == std::string_view::npos || text == "/") {
      renamed = ns + "/" + std::string(text);
    } else if (text.substr(0, slash) == "_") {
      renamed = std::string(text.substr(slash + 1));
    } else {
      continue;
    }
    key = atOffset(key.kind == ckKeyword ? cljKeyword(*state.arena, renamed) : cljSymbol(*state.arena, renamed),
                   key.offset);
  }
  state.items.dropTo(mark);
  for (const CljVal& form : qualifiedForms) state.items.push(form);
  return finishMap(state, mark, start);
}

// #tag form: no tag has a reader here. In a branch for another platform the
// form is read and kept as it is, to be dropped.
CljVal readTagged(State& state, std::uint32_t start) {
  Level level(state, start);
  const CljVal tag = readRequired(state, start);
  if (tag.kind != ckSymbol) fail("Reader tag must be a symbol", tag.offset);
  const CljVal form = readRequired(state, start);
  if (state.suppressed > 0) return form;
  const std::string_view name = tag.symName();
  if (name == "inst" || name == "uuid") fail("Tagged literals #" + std::string(name) + " are not supported", start);
  if (name.find('.') != std::string_view::npos) fail("Records are not supported: #" + std::string(name), start);
  fail("No reader function for tag " + std::string(name), start);
}

// After a #: the dispatch on the character that follows.
bool readDispatch(State& state, CljVal& out, bool topLevel) {
  TextCursor& cursor = state.cursor;
  const std::uint32_t start = cursor.offset();
  ++cursor.at;
  if (cursor.atEnd()) fail("EOF while reading character", start);
  const char c = *cursor.at;
  switch (c) {
    case '{':
      ++cursor.at;
      out = readSet(state, start);
      return true;
    case '(':
      out = readFunction(state, start);
      return true;
    case '"':
      ++cursor.at;
      out = readRegex(state, start);
      return true;
    case '\'':
      ++cursor.at;
      out = readWrapped(state, "var", start);
      return true;
    case '^':
      ++cursor.at;
      out = readMeta(state, start);
      return true;
    case '#':
      ++cursor.at;
      out = readSymbolicValue(state, start);
      return true;
    case '_': {
      ++cursor.at;
      Level level(state, start);
      readRequired(state, start);
      return false;
    }
    case '!': cursor.at = lineFeedOrEnd(cursor.at, cursor.end); return false;
    case '?': ++cursor.at; return readConditional(state, out, start, topLevel);
    case ':':
      ++cursor.at;
      out = readNamespacedMap(state, start);
      return true;
    case '<': fail("Unreadable form", start);
    case '=': fail("Reading with #= (evaluation at read time) is not supported", start);
    default: out = readTagged(state, start); return true;
  }
}

// The construct at the cursor, which is on a byte that is no whitespace;
// false when it reads as nothing.
bool readOne(State& state, CljVal& out, bool topLevel) {
  TextCursor& cursor = state.cursor;
  const char* const start = cursor.at;
  const std::uint32_t offset = cursor.offsetOf(start);
  const char c = *start;
  if (isDigit(c)) {
    out = readNumber(state);
    return true;
  }
  switch (c) {
    case ';': cursor.at = lineFeedOrEnd(start, cursor.end); return false;
    case '"': out = readString(state); return true;
    case '(': out = readList(state); return true;
    case '[': out = readVector(state); return true;
    case '{': out = readMap(state); return true;
    case ')':
    case ']':
    case '}': fail("Unmatched delimiter: " + std::string(1, c), offset);
    case '\\': out = readCharacter(state); return true;
    case '%': out = readArgument(state); return true;
    case '#': return readDispatch(state, out, topLevel);
    case '\'':
      ++cursor.at;
      out = readWrapped(state, "quote", offset);
      return true;
    case '@':
      ++cursor.at;
      out = readWrapped(state, "clojure.core/deref", offset);
      return true;
    case '~':
      ++cursor.at;
      if (!cursor.atEnd() && *cursor.at == '@') {
        ++cursor.at;
        out = readWrapped(state, "clojure.core/unquote-splicing", offset);
      } else {
        out = readWrapped(state, "clojure.core/unquote", offset);
      }
      return true;
    case '`':
      ++cursor.at;
      out = readSyntaxQuote(state, offset);
      return true;
    case '^':
      ++cursor.at;
      out = readMeta(state, offset);
      return true;
    default: break;
  }
  if ((c == '+' || c == '-') && start + 1 < cursor.end && isDigit(start[1])) {
    out = readNumber(state);
    return true;
  }
  out = readTokenForm(state, start);
  return true;
}

}  // namespace

ClojureReadOptions clojureReadOptionsFor(std::string_view path) {
  return {.readerConditionals = path.ends_with(".cljc")};
}

ClojureFormReader::ClojureFormReader(std::string_view text, CljArena& arena, ClojureReadOptions options) {
  refuseOversizedText(text);
  state_ = std::make_unique<State>(text, arena, options);
}

ClojureFormReader::~ClojureFormReader() = default;

std::size_t ClojureFormReader::position() const { return state_->cursor.offset(); }

bool ClojureFormReader::atEnd() {
  State& state = *state_;
  TextCursor& cursor = state.cursor;
  for (;;) {
    skipWhitespace(state);
    if (cursor.atEnd()) return true;
    const char c = *cursor.at;
    if (c == ';') {
      cursor.at = lineFeedOrEnd(cursor.at, cursor.end);
      continue;
    }
    const char next = cursor.at + 1 < cursor.end ? cursor.at[1] : '\0';
    if (c != '#' || (next != '_' && next != '!' && next != '?')) return false;
    // Whether this reads as nothing is known only once it is read; what it
    // reads goes to the scratch arena, and a form it does give is read
    // again by next(), from the same place and with the same names.
    const char* const before = cursor.at;
    const std::uint64_t idBefore = state.nextId;
    CljArena* const arena = state.arena;
    state.arena = &state.scratch;
    CljVal ignored;
    bool gaveForm = false;
    try {
      gaveForm = readOne(state, ignored, true);
    } catch (...) {
      state.arena = arena;
      throw;
    }
    state.arena = arena;
    state.scratch.clear();
    state.pending.clear();
    if (gaveForm) {
      cursor.at = before;
      state.nextId = idBefore;
      return false;
    }
  }
}

CljVal ClojureFormReader::next() {
  State& state = *state_;
  CljVal form;
  if (readNext(state, form, 0, true) != Outcome::form) fail("EOF while reading", state.cursor.offset());
  // What a splice leaves over inside a top-level quote goes nowhere, as in
  // Clojure.
  state.pending.clear();
  state.names.noteTopLevelForm(form);
  return form;
}

ReadResult readClojure(std::string_view text, ClojureReadOptions options) {
  ReadResult result;
  ClojureFormReader reader(text, result.arena, options);
  while (!reader.atEnd()) result.forms.push_back(reader.next());
  return result;
}

}  // namespace pellux
