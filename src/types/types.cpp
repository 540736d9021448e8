#include "types/types.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "types/buffer.hpp"

namespace pellux {

namespace {

// A value pointing at `count` elements of `width` bytes at `data`, copied
// into the arena (with a size header only when the count does not fit the
// value).
CljVal sizedValue(CljKind kind, CljArena& arena, const void* data, std::size_t count, std::size_t width) {
  CljVal value;
  value.kind = kind;
  const std::size_t bytes = count * width;
  if (count < largeSize) {
    value.size = static_cast<std::uint32_t>(count);
    void* copy = bytes == 0 ? nullptr : arena.allocate(bytes);
    if (bytes != 0) std::memcpy(copy, data, bytes);
    value.dataPayload = copy;
  } else {
    auto* block = static_cast<CljSizedBlock*>(arena.allocate(sizeof(CljSizedBlock) + bytes));
    block->size = count;
    std::memcpy(block + 1, data, bytes);
    value.size = largeSize;
    value.largePayload = block;
  }
  return value;
}

CljVal textValue(CljKind kind, CljArena& arena, std::string_view text) {
  return sizedValue(kind, arena, text.data(), text.size(), 1);
}

template <typename Element>
CljVal sequenceValue(CljKind kind, CljArena& arena, std::span<const Element> elements) {
  return sizedValue(kind, arena, elements.data(), elements.size(), sizeof(Element));
}

}  // namespace

void* CljArena::allocateSlowly(std::size_t bytes) {
  if (bytes > blockSize / 4) {
    // Large requests get a block of their own, so the current block's free
    // space is not wasted; the current block stays last and stays in use.
    std::unique_ptr<std::byte[]> block(new std::byte[bytes]);
    adviseLargePages(block.get(), bytes);
    void* result = block.get();
    blocks_.insert(capacity_ == 0 ? blocks_.end() : blocks_.end() - 1, std::move(block));
    return result;
  }
  const std::size_t size = capacity_ == 0 ? blockSize : std::min(2 * capacity_, largestBlockSize);
  blocks_.emplace_back(new std::byte[size]);
  adviseLargePages(blocks_.back().get(), size);
  used_ = bytes;
  capacity_ = size;
  return blocks_.back().get();
}

void CljArena::clearSlowly() {
  // Keep one ordinary block, the current one.
  std::unique_ptr<std::byte[]> keep;
  if (capacity_ != 0) keep = std::move(blocks_.back());
  blocks_.clear();
  if (keep) blocks_.push_back(std::move(keep));
  used_ = 0;
}

CljVal cljString(CljArena& arena, std::string_view text) { return textValue(ckString, arena, text); }
CljVal cljKeyword(CljArena& arena, std::string_view name) { return textValue(ckKeyword, arena, name); }
CljVal cljSymbol(CljArena& arena, std::string_view name) { return textValue(ckSymbol, arena, name); }

CljVal cljList(CljArena& arena, std::span<const CljVal> items) { return sequenceValue(ckList, arena, items); }

CljVal cljVector(CljArena& arena, std::span<const CljVal> items) { return sequenceValue(ckVector, arena, items); }

CljVal copyLargeText(CljKind kind, CljArena& arena, std::string_view text) { return textValue(kind, arena, text); }

CljVal buildMap(CljArena& arena, std::span<const CljPair> pairs) { return sequenceValue(ckMap, arena, pairs); }

std::string_view kindName(CljKind kind) {
  switch (kind) {
    case ckNil: return "ckNil";
    case ckBool: return "ckBool";
    case ckInt: return "ckInt";
    case ckFloat: return "ckFloat";
    case ckString: return "ckString";
    case ckKeyword: return "ckKeyword";
    case ckSymbol: return "ckSymbol";
    case ckList: return "ckList";
    case ckVector: return "ckVector";
    case ckMap: return "ckMap";
  }
  return "ckUnknown";
}

namespace {

// The longest texts of the two number rules: "-9223372036854775808", and
// "-0.00000" followed by 17 digits.
constexpr std::size_t maxIntText = 20;
constexpr std::size_t maxFloatText = 32;

char* writeIntText(char* at, std::int64_t value) { return std::to_chars(at, at + maxIntText, value).ptr; }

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

// Copies a text; most are a few bytes long, which two overlapping word
// copies cover without a call.
char* writeText(char* at, std::string_view text) {
  const char* from = text.data();
  const std::size_t size = text.size();
  if (size >= 8 && size <= 16) {
    std::memcpy(at, from, 8);
    std::memcpy(at + size - 8, from + size - 8, 8);
  } else if (size >= 4 && size < 8) {
    std::memcpy(at, from, 4);
    std::memcpy(at + size - 4, from + size - 4, 4);
  } else if (size < 4) {
    for (std::size_t i = 0; i < size; ++i) at[i] = from[i];
  } else {
    std::memcpy(at, from, size);
  }
  return at + size;
}

char* writeZeros(char* at, int count) {
  std::memset(at, '0', static_cast<std::size_t>(count));
  return at + count;
}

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

// A text between two optional marks ('\0' for none).
void putText(TextBuffer& out, bool spaced, char before, std::string_view text, char after) {
  char* at = out.room(text.size() + 3);
  // The optional bytes are stored and kept or not, without a branch.
  *at = ' ';
  at += spaced;
  *at = before;
  at += before != '\0';
  at = writeText(at, text);
  *at = after;
  out.advance(at + (after != '\0'));
}

// A list, a vector or a map: the only printing that costs a call, so that
// the elements of a sequence print in its own loop.
void printNested(TextBuffer& out, const CljVal& value);

// One value, behind a space when `spaced`. The kind is looked at once, in one
// dispatch that both sizes and writes the text.
[[gnu::always_inline]] inline void printInto(TextBuffer& out, const CljVal& value, bool spaced) {
  switch (value.kind) {
    case ckList:
    case ckVector:
    case ckMap:
      if (spaced) out.put(' ');
      printNested(out, value);
      return;
    case ckString: putText(out, spaced, '"', value.strVal(), '"'); return;
    case ckKeyword: putText(out, spaced, ':', value.kwName(), '\0'); return;
    case ckSymbol: putText(out, spaced, '\0', value.symName(), '\0'); return;
    case ckNil: putText(out, spaced, '\0', "nil", '\0'); return;
    case ckBool: putText(out, spaced, '\0', boolText(value.boolVal()), '\0'); return;
    case ckInt: {
      char* at = out.room(maxIntText + 1);
      *at = ' ';
      out.advance(writeIntText(at + spaced, value.intVal()));
      return;
    }
    case ckFloat: {
      char* at = out.room(maxFloatText + 1);
      *at = ' ';
      out.advance(writeFloatText(at + spaced, value.floatVal()));
      return;
    }
  }
}

void printSequence(TextBuffer& out, std::span<const CljVal> items, char opener, char closer) {
  out.put(opener);
  for (std::size_t i = 0; i < items.size(); ++i) printInto(out, items[i], i != 0);
  out.put(closer);
}

void printMap(TextBuffer& out, std::span<const CljPair> pairs) {
  out.put('{');
  bool first = true;
  for (const CljPair& pair : pairs) {
    if (!first) out.put(", ");
    first = false;
    printInto(out, pair.key, false);
    printInto(out, pair.value, true);
  }
  out.put('}');
}

void printNested(TextBuffer& out, const CljVal& value) {
  switch (value.kind) {
    case ckList: printSequence(out, value.items(), '(', ')'); return;
    case ckVector: printSequence(out, value.items(), '[', ']'); return;
    default: printMap(out, value.pairs()); return;
  }
}

}  // namespace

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

std::string floatText(double value) {
  std::string out;
  appendFloatText(out, value);
  return out;
}

void appendPrinted(TextBuffer& out, const CljVal& value) { printInto(out, value, false); }

void appendPrinted(std::string& out, const CljVal& value) {
  TextBuffer printed;
  appendPrinted(printed, value);
  out += printed.view();
}

std::string printValue(const CljVal& value) {
  std::string out;
  appendPrinted(out, value);
  return out;
}

}  // namespace pellux
