#include "text/lines.hpp"

#include <algorithm>
#include <cstring>

namespace pellux {

std::size_t lineEndAt(std::string_view text, std::size_t lineStart) {
  // Searched a stretch at a time for both line ends, so that a text of one
  // kind of line end is not searched to its end for the other at every
  // line (build of mixed-50MB: 7% of its instructions went to a byte-by-byte
  // search).
  constexpr std::size_t stretch = 4096;
  const char* const data = text.data();
  for (std::size_t at = lineStart; at < text.size(); at += stretch) {
    const std::size_t length = std::min(stretch, text.size() - at);
    const void* lineFeed = std::memchr(data + at, '\n', length);
    const std::size_t beforeLineFeed =
        lineFeed == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(lineFeed) - (data + at));
    if (const void* carriageReturn = std::memchr(data + at, '\r', beforeLineFeed)) {
      return static_cast<std::size_t>(static_cast<const char*>(carriageReturn) - data);
    }
    if (lineFeed != nullptr) return at + beforeLineFeed;
  }
  return text.size();
}

SourcePosition locateOffset(std::string_view text, std::uint64_t offset) {
  const std::size_t target = offset < text.size() ? static_cast<std::size_t>(offset) : text.size();
  SourcePosition where;
  for (;;) {
    where.lineEnd = lineEndAt(text, where.lineStart);
    if (where.lineEnd >= text.size()) break;
    const std::size_t next = nextLineStart(text, where.lineEnd);
    if (next > target) break;
    ++where.line;
    where.lineStart = next;
  }
  where.column = target - where.lineStart + 1;
  return where;
}

}  // namespace pellux
