#include "text/lines.hpp"

namespace pellux {

std::size_t lineEndAt(std::string_view text, std::size_t lineStart) {
  std::size_t at = lineStart;
  while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
  return at;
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
