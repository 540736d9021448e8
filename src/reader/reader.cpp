#include "reader/reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pellux {

namespace {

using State = FormReader::State;

// One class per byte drives every decision of the reader: where skipping
// stops, which reading operation a form starts, and where a token ends. The
// symbol characters are the classes from quoteByte on.
enum ByteClass : std::uint8_t {
  otherByte,  // ends a token; where a form would start, an empty token
  whitespaceByte,
  commentByte,  // ;
  listByte,     // (
  vectorByte,   // [
  stringByte,   // "
  colonByte,    // :
  quoteByte,    // ' : the quote shorthand where a form starts
  digitByte,
  signByte,  // - +
  symbolByte,
};

constexpr std::array<ByteClass, 256> makeByteClasses() {
  std::array<ByteClass, 256> classes{};
  for (unsigned char c : std::string_view(" \t\n\v\f\r")) classes[c] = whitespaceByte;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = symbolByte;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = symbolByte;
  for (unsigned char c : std::string_view("!#%&*./<=>?_")) classes[c] = symbolByte;
  for (int c = '0'; c <= '9'; ++c) classes[c] = digitByte;
  classes['-'] = classes['+'] = signByte;
  classes['\''] = quoteByte;
  classes[';'] = commentByte;
  classes['('] = listByte;
  classes['['] = vectorByte;
  classes['"'] = stringByte;
  classes[':'] = colonByte;
  return classes;
}

constexpr std::array<ByteClass, 256> byteClasses = makeByteClasses();

ByteClass classOf(char byte) { return byteClasses[static_cast<unsigned char>(byte)]; }
bool isSymbolByte(char byte) { return classOf(byte) >= quoteByte; }
bool isDigit(char byte) { return classOf(byte) == digitByte; }

// Texts are shorter than 4 GiB, so every offset fits a value's field.
std::uint32_t offsetOf(const State& state, const char* at) { return static_cast<std::uint32_t>(at - state.begin); }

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
      const void* lineEnd = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
      at = lineEnd ? static_cast<const char*>(lineEnd) : end;
    } else {
      break;
    }
  }
  return at;
}

void skipWhitespaceAndComments(State& state) { state.cursor = skipWhitespaceAndComments(state.cursor, state.end); }

CljVal readRestInPieces(State& state, const char* opener, const char* at, std::size_t firstPending, char closer,
                        CljKind kind, const char* unterminated);

// Lists and vectors differ only in their closer, their kind and their message.
CljVal readSequence(State& state, char closer, CljKind kind, const char* unterminated) {
  const char* const opener = state.cursor;
  const char* const end = state.end;
  // Elements collect on one shared stack and move into the arena when the
  // sequence closes, so no sequence needs a buffer of its own.
  const std::size_t firstPending = state.pending.size();
  // A top-level sequence still open this far from its opener is likely a
  // very long one: the rest of it is shared out among threads.
  const std::size_t shareAfter =
      state.depth == 1 && canShare(state.concurrency) ? state.concurrency->sequenceBytes : SIZE_MAX;
  const char* at = opener + 1;
  for (;;) {
    at = skipWhitespaceAndComments(at, end);
    if (at == end) throw ReaderError(unterminated, offsetOf(state, opener));
    if (*at == closer) break;
    if (at > state.limit) throw ReadPastLimit{};
    if (static_cast<std::size_t>(at - opener) >= shareAfter) {
      return readRestInPieces(state, opener, at, firstPending, closer, kind, unterminated);
    }
    state.cursor = at;
    state.pending.push_back(readFormHere(state));
    at = state.cursor;
  }
  state.cursor = at + 1;
  std::span<const CljVal> items(state.pending.data() + firstPending, state.pending.size() - firstPending);
  CljVal result = kind == ckList ? cljList(*state.arena, items) : cljVector(*state.arena, items);
  state.pending.resize(firstPending);
  return atOffset(result, offsetOf(state, opener));
}

// Reading the rest of a long top-level sequence in pieces, on several
// threads at once, works as reading a large text in parts does. Each round
// cuts the next stretch of the text where an item seems to start (after
// whitespace, at a byte that can begin a form); that guess may be wrong, as
// the cut may lie inside a string, a comment or a nested form. Each piece
// reads the items that start inside it, with its own arena, and stops at
// the first item that starts at or after its end or that would take values
// from beyond it. A piece counts only when it starts exactly where the
// reading before it stopped: an item reads the same wherever it is read
// from, given the nesting depth (one, in every piece), so the pieces that
// count read exactly the items, offsets and errors that reading on in one go
// would. Between pieces that do not fit, the text is read again on the
// calling thread. Each round covers twice what has been read so far, so
// that a sequence much shorter than the text behind it costs little work
// that is thrown away.

// How reading the items of a sequence from some byte on ended: at the
// closer, at the end of the text, at an item that starts at or after the
// stretch's end, or (for a piece) at an item that goes past it, or failed.
enum class ItemsEnd { closed, unterminated, reachedUntil, pastLimit, failed };

using Items = std::vector<CljVal, LargePageAllocator<CljVal>>;

// Where reading items stands: the start of the item being read, and how
// many items before it are complete (a failed item may leave elements of
// its own behind them).
struct ItemsProgress {
  const char* itemStart = nullptr;
  std::size_t complete = 0;
};

// Reads the items from `at` on into state.pending, exactly as readSequence
// does, until one of the first three ends; state.cursor is then there.
ItemsEnd readItems(State& state, const char* at, const char* until, char closer, ItemsProgress& progress) {
  const char* const end = state.end;
  for (;;) {
    at = skipWhitespaceAndComments(at, end);
    state.cursor = at;
    if (at == end) return ItemsEnd::unterminated;
    if (*at == closer) return ItemsEnd::closed;
    if (at >= until) return ItemsEnd::reachedUntil;
    if (at > state.limit) throw ReadPastLimit{};
    progress.itemStart = at;
    progress.complete = state.pending.size();
    state.pending.push_back(readFormHere(state));
    at = state.cursor;
  }
}

// A reading of the same text at the same depth, into `arena`, with its own
// stack of elements.
State stateLike(const State& state, CljArena& arena, const char* limit) {
  State like;
  like.begin = state.begin;
  like.end = state.end;
  like.cursor = state.cursor;
  like.limit = limit;
  like.arena = &arena;
  like.depth = state.depth;
  return like;
}

// The first byte at or after `from`, and before `to`, that follows
// whitespace and can begin a form; `to` when there is none.
const char* guessItemStart(const char* from, const char* to) {
  for (const char* at = from; at < to; ++at) {
    if (classOf(at[-1]) == whitespaceByte && canBeginForm(*at)) return at;
  }
  return to;
}

struct ItemsPiece {
  const char* begin = nullptr;
  const char* until = nullptr;
  CljArena arena;
  Items items;
  ItemsEnd end = ItemsEnd::failed;
  const char* stop = nullptr;
  std::exception_ptr failure;
};

void readPiece(const State& state, ItemsPiece& piece, char closer) {
  State here = stateLike(state, piece.arena, piece.until);
  ItemsProgress progress;
  try {
    // Items take two bytes of text or more, most of them; growing the stack
    // by doubling would copy it and touch twice the memory.
    here.pending.reserve(static_cast<std::size_t>(piece.until - piece.begin) / 4 + 16);
    piece.end = readItems(here, piece.begin, piece.until, closer, progress);
    piece.stop = here.cursor;
  } catch (const ReadPastLimit&) {
    piece.end = ItemsEnd::pastLimit;
    piece.stop = progress.itemStart;
    here.pending.resize(progress.complete);
  } catch (...) {
    piece.end = ItemsEnd::failed;
    piece.failure = std::current_exception();
  }
  piece.items = std::move(here.pending);
}

// The list or vector of the segments' items, in order, copied into the
// arena by several threads: a large copy into fresh memory is mostly page
// faults, which threads take in parallel, as they let go of the segments.
CljVal joinSegments(CljKind kind, CljArena& arena, std::deque<Items>& segments, const Concurrency& concurrency) {
  std::vector<std::size_t> starts;  // of each segment in the whole, and the whole's size
  starts.reserve(segments.size() + 1);
  std::size_t count = 0;
  for (const Items& segment : segments) {
    starts.push_back(count);
    count += segment.size();
  }
  starts.push_back(count);
  CljVal* items = nullptr;
  const CljVal joined = unfilledSequence(kind, arena, count, items);
  const std::size_t jobCount = std::max<std::size_t>(std::min(concurrency.maximumJobs, count / 4096), 1);
  // Each job copies its stretch of the whole, and lets go of each segment
  // that lies inside it.
  runInPieces(concurrency, count, jobCount, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const std::size_t from = std::max(first, starts[i]);
      const std::size_t to = std::min(last, starts[i + 1]);
      if (from >= to) continue;
      std::memcpy(static_cast<void*>(items + from), segments[i].data() + (from - starts[i]),
                  (to - from) * sizeof(CljVal));
      if (first <= starts[i] && starts[i + 1] <= last) Items().swap(segments[i]);
    }
  });
  return joined;
}

// The rest of a top-level sequence from `at`, where an item starts;
// state.pending holds the items before it from `firstPending` on.
CljVal readRestInPieces(State& state, const char* opener, const char* at, std::size_t firstPending, char closer,
                        CljKind kind, const char* unterminated) {
  const Concurrency& concurrency = *state.concurrency;
  std::deque<Items> segments;
  segments.emplace_back(state.pending.begin() + static_cast<std::ptrdiff_t>(firstPending), state.pending.end());
  state.pending.resize(firstPending);

  // Reads on the calling thread, as the sequential reading would, into a
  // segment of its own; returns how it ended and where.
  const auto readHere = [&](const char* from, const char* until) {
    State here = stateLike(state, *state.arena, state.limit);
    ItemsProgress progress;
    const ItemsEnd end = readItems(here, from, until, closer, progress);
    segments.push_back(std::move(here.pending));
    return std::pair(end, here.cursor);
  };
  const auto finish = [&](const char* closerAt) {
    state.cursor = closerAt + 1;
    return atOffset(joinSegments(kind, *state.arena, segments, concurrency), offsetOf(state, opener));
  };

  const std::size_t pieceBytes = std::max<std::size_t>(concurrency.pieceBytes, 1);
  for (;;) {
    const auto done = static_cast<std::size_t>(at - opener);
    // An item past the limit is left to the reading in one go below, which
    // raises ReadPastLimit as it should.
    const std::size_t room = at < state.limit ? static_cast<std::size_t>(state.limit - at) : 0;
    const std::size_t span = std::min(room, std::max(2 * done, concurrency.maximumJobs * pieceBytes));
    const std::size_t count = std::min(concurrency.maximumJobs, span / pieceBytes);
    if (count < 2) {
      const auto [end, stop] = readHere(at, state.end);
      if (end == ItemsEnd::unterminated) throw ReaderError(unterminated, offsetOf(state, opener));
      return finish(stop);
    }
    const char* const roundEnd = at + span;
    std::deque<ItemsPiece> pieces;
    pieces.emplace_back().begin = at;
    for (std::size_t k = 1; k < count; ++k) {
      const char* const begin = guessItemStart(std::max(at + span * k / count, pieces.back().begin + 1), roundEnd);
      if (begin == roundEnd) break;
      pieces.emplace_back().begin = begin;
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      pieces[k].until = k + 1 < pieces.size() ? pieces[k + 1].begin : roundEnd;
    }
    std::vector<std::function<void()>> jobs;
    jobs.reserve(pieces.size());
    for (ItemsPiece& piece : pieces) jobs.emplace_back([&state, &piece, closer] { readPiece(state, piece, closer); });
    concurrency.run(jobs);

    // Where the reading stands after each stretch that counts: the closer
    // ends the sequence, the end of the text fails it.
    const char* reached = at;
    const char* closerAt = nullptr;
    const auto followed = [&](ItemsEnd end, const char* stop) -> std::optional<std::size_t> {
      if (end == ItemsEnd::unterminated) throw ReaderError(unterminated, offsetOf(state, opener));
      if (end == ItemsEnd::closed) {
        closerAt = stop;
        return std::nullopt;
      }
      reached = stop;
      return static_cast<std::size_t>(stop - at);
    };
    std::vector<std::size_t> starts;
    starts.reserve(pieces.size());
    for (const ItemsPiece& piece : pieces) starts.push_back(static_cast<std::size_t>(piece.begin - at));
    followParts(
        starts, span,
        [&](std::size_t k) {
          ItemsPiece& piece = pieces[k];
          if (piece.end == ItemsEnd::failed) std::rethrow_exception(piece.failure);
          state.arena->adopt(std::move(piece.arena));
          segments.push_back(std::move(piece.items));
          return followed(piece.end, piece.stop);
        },
        [&](std::size_t from, std::size_t to) {
          const auto [end, stop] = readHere(at + from, at + to);
          return followed(end, stop);
        });
    if (closerAt) return finish(closerAt);
    at = reached;
  }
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
  const char* const opener = state.cursor;
  const char* const contents = opener + 1;
  const char* const end = state.end;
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
  state.cursor = at + 1;
  const std::string_view raw(contents, static_cast<std::size_t>(at - contents));
  if (!hasEscapes) return atOffset(viewString(*state.arena, raw), offsetOf(state, opener));
  if (at > state.limit) throw ReadPastLimit{};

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
  const char* const start = state.cursor;
  const char* const end = state.end;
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
  state.cursor = stop;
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
  const char* const start = state.cursor;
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
// level is left by the caller when the construct is read; after an error
// the reader is not used again, so the count need not be restored then.
void enterNesting(State& state) {
  if (++state.depth > maxNestingDepth) {
    const std::uint32_t offset = offsetOf(state, state.cursor);
    throw ReaderError("Nesting too deep: more than " + std::to_string(maxNestingDepth) + " levels at position " +
                          std::to_string(offset),
                      offset);
  }
}

CljVal readQuoted(State& state) {
  const char* const quote = state.cursor;
  ++state.cursor;
  skipWhitespaceAndComments(state);
  if (state.cursor == state.end) throw ReaderError("Unexpected end of input", offsetOf(state, quote));
  const CljVal elements[2] = {atOffset(viewSymbol(*state.arena, "quote"), offsetOf(state, quote)),
                              readFormHere(state)};
  return atOffset(cljList(*state.arena, elements), offsetOf(state, quote));
}

// The form that starts at the cursor, which is on a byte that is neither
// whitespace nor part of a comment.
CljVal readFormHere(State& state) {
  CljVal form;
  switch (classOf(*state.cursor)) {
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
  --state.depth;
  return form;
}

CljVal readForm(State& state) {
  skipWhitespaceAndComments(state);
  if (state.cursor == state.end) throw ReaderError("Unexpected end of input", offsetOf(state, state.cursor));
  return readFormHere(state);
}

}  // namespace

bool isSymChar(unsigned char byte) { return byteClasses[byte] >= quoteByte; }

bool canBeginForm(char byte) {
  const ByteClass byteClass = classOf(byte);
  return byteClass != whitespaceByte && byteClass != commentByte && byte != ')' && byte != ']';
}

void refuseOversizedText(std::string_view text) {
  // Offsets are kept in 32 bits.
  if (text.size() >= noOffset) throw ReaderError("Source text larger than 4 GiB is not supported", 0);
}

FormReader::FormReader(std::string_view text, CljArena& arena, std::size_t start, std::size_t limit,
                       const Concurrency* concurrency) {
  refuseOversizedText(text);
  state_.begin = text.data();
  state_.end = text.data() + text.size();
  state_.cursor = state_.begin + std::min(start, text.size());
  state_.limit = state_.begin + std::min(limit, text.size());
  state_.arena = &arena;
  state_.concurrency = concurrency;
}

std::size_t FormReader::position() const { return static_cast<std::size_t>(state_.cursor - state_.begin); }

bool FormReader::atEnd() {
  skipWhitespaceAndComments(state_);
  return state_.cursor == state_.end;
}

CljVal FormReader::next() { return readForm(state_); }

ReadResult readAll(std::string_view text) {
  ReadResult result;
  FormReader reader(text, result.arena);
  while (!reader.atEnd()) result.forms.push_back(reader.next());
  return result;
}

}  // namespace pellux
