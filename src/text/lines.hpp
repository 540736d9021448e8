// The one rule of where a source line ends, for the error report's line and
// column and for the run-time position codes of the semantic translation:
// at a line feed, at a carriage return and line feed, or at a lone carriage
// return. Columns count bytes from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pellux {

// Where the line that starts at `lineStart` ends: its first LF or CR, or the
// text's end.
std::size_t lineEndAt(std::string_view text, std::size_t lineStart);

// Where the next line starts after a line end (an LF or CR) at `end`: past
// the LF of a CR LF, else past the one byte.
inline std::size_t nextLineStart(std::string_view text, std::size_t end) {
  return text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
}

// Where a byte offset falls: 1-based line and column, and the bounds of its
// line without the line end. An offset past the text counts as its end.
struct SourcePosition {
  std::size_t line = 1;
  std::size_t column = 1;
  std::size_t lineStart = 0;
  std::size_t lineEnd = 0;
};
SourcePosition locateOffset(std::string_view text, std::uint64_t offset);

}  // namespace pellux
