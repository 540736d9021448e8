// What reading a text takes whatever its syntax: the cursor over its bytes,
// the bound on nesting, and the stack the elements of open sequences
// collect on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "types/buffer.hpp"
#include "types/types.hpp"

namespace pellux {

// Deepest nesting of lists, vectors and quote shorthands that reads; one level
// deeper is a ReaderError.
inline constexpr int maxNestingDepth = 1000;

// Raises the ReaderError of a text too large to read (4 GiB or more), which
// every reading of it raises first; the second for a text of `size` bytes
// not yet read.
void refuseOversizedText(std::string_view text);
void refuseOversizedSize(std::uint64_t size);

// The bytes of a text and the next unread one. Texts are shorter than 4 GiB,
// so every offset fits a value's field.
struct TextCursor {
  const char* begin = nullptr;
  const char* end = nullptr;
  const char* at = nullptr;

  explicit TextCursor(std::string_view text, std::size_t start = 0)
      : begin(text.data()), end(text.data() + text.size()), at(text.data() + std::min(start, text.size())) {}

  bool atEnd() const { return at == end; }
  std::uint32_t offsetOf(const char* place) const { return static_cast<std::uint32_t>(place - begin); }
  std::uint32_t offset() const { return offsetOf(at); }
  std::string_view text() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

// The first line feed at or after `at`, or `end`: where a line comment stops.
inline const char* lineFeedOrEnd(const char* at, const char* end) {
  const void* lineEnd = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
  return lineEnd ? static_cast<const char*>(lineEnd) : end;
}

// The depth of the constructs being read. Entering one level more than
// maxNestingDepth is a ReaderError; after an error the reading is not
// resumed, so a level need not be left on the way out.
struct Nesting {
  int depth = 0;
  void enter(std::uint32_t offset) {
    if (++depth > maxNestingDepth) {
      throw ReaderError("Nesting too deep: more than " + std::to_string(maxNestingDepth) + " levels at position " +
                            std::to_string(offset),
                        offset);
    }
  }
  void leave() { --depth; }
};

// Elements of the sequences still open, innermost last: elements collect on
// this one stack and move into the arena when their sequence closes, so no
// sequence needs a buffer of its own.
class ItemStack {
 public:
  std::size_t mark() const { return items_.size(); }
  void push(const CljVal& item) { items_.push_back(item); }
  std::span<const CljVal> since(std::size_t mark) const { return {items_.data() + mark, items_.size() - mark}; }
  void dropTo(std::size_t mark) { items_.resize(mark); }

 private:
  std::vector<CljVal, LargePageAllocator<CljVal>> items_;
};

}  // namespace pellux
