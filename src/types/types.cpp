#include "types/types.hpp"

#include <algorithm>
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

void appendJoined(std::string& out, std::span<const CljVal> items) {
  bool first = true;
  for (const CljVal& item : items) {
    if (!first) out += ' ';
    first = false;
    appendPrinted(out, item);
  }
}

}  // namespace

void* CljArena::allocateSlowly(std::size_t bytes) {
  if (bytes > blockSize / 4) {
    // Large requests get a block of their own, so the current block's free
    // space is not wasted; the current block stays last and stays in use.
    std::unique_ptr<std::byte[]> block(new std::byte[bytes]);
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

void CljArena::clear() {
  // Keep one ordinary block: a reader that clears per form then allocates no
  // more in the common case.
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

void appendIntText(std::string& out, std::int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void appendFloatText(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  if (value < 0) out += '-';

  // Shortest round-trip digits, nearest to the exact value among the
  // shortest: "d[.ddd]e[+-]x" from the standard library, re-laid out below.
  char buffer[40];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::size_t ePos = text.find('e');
  char digits[20];
  int n = 0;
  for (char c : text.substr(0, ePos)) {
    if (c != '.') digits[n++] = c;
  }
  int exponent10 = 0;  // value = d1.d2...dn × 10^exponent10
  std::string_view expText = text.substr(ePos + 1);
  if (expText.front() == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent10);
  while (n > 1 && digits[n - 1] == '0') --n;
  const int point = exponent10 + 1;  // decimal point position from the left of the digits

  if (point >= -6 && point <= 17) {
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-point), '0');
      out.append(digits, static_cast<std::size_t>(n));
    } else if (point < n) {
      out.append(digits, static_cast<std::size_t>(point));
      out += '.';
      out.append(digits + point, static_cast<std::size_t>(n - point));
    } else {
      out.append(digits, static_cast<std::size_t>(n));
      out.append(static_cast<std::size_t>(point - n), '0');
      out += ".0";
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits + 1, static_cast<std::size_t>(n - 1));
  }
  out += 'e';
  out += point - 1 < 0 ? '-' : '+';
  appendIntText(out, std::abs(point - 1));
}

std::string floatText(double value) {
  std::string out;
  appendFloatText(out, value);
  return out;
}

void appendPrinted(std::string& out, const CljVal& value) {
  switch (value.kind) {
    case ckNil: out += "nil"; return;
    case ckBool: out += boolText(value.boolVal()); return;
    case ckInt: appendIntText(out, value.intVal()); return;
    case ckFloat: appendFloatText(out, value.floatVal()); return;
    case ckString:
      out += '"';
      out += value.strVal();
      out += '"';
      return;
    case ckKeyword:
      out += ':';
      out += value.kwName();
      return;
    case ckSymbol: out += value.symName(); return;
    case ckList:
      out += '(';
      appendJoined(out, value.items());
      out += ')';
      return;
    case ckVector:
      out += '[';
      appendJoined(out, value.items());
      out += ']';
      return;
    case ckMap: {
      out += '{';
      bool first = true;
      for (const CljPair& pair : value.pairs()) {
        if (!first) out += ", ";
        first = false;
        appendPrinted(out, pair.key);
        out += ' ';
        appendPrinted(out, pair.value);
      }
      out += '}';
      return;
    }
  }
}

std::string printValue(const CljVal& value) {
  std::string out;
  appendPrinted(out, value);
  return out;
}

}  // namespace pellux
