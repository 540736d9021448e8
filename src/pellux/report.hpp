// The error report: where in the source an error lies, and the lines the
// driver writes to standard error for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "types/types.hpp"

namespace pellux {

// Where a byte offset falls: 1-based line and column (in bytes), and the
// bounds of its line without the line end. LF, CR LF and a lone CR each end
// a line.
struct SourcePosition {
  std::size_t line = 1;
  std::size_t column = 1;
  std::size_t lineStart = 0;
  std::size_t lineEnd = 0;
};
SourcePosition locateOffset(std::string_view text, std::uint64_t offset);

// The source a command was working on, for pointing at errors in it.
struct LoadedSource {
  std::string path;
  std::string text;
  bool loaded = false;
};

// The whole error report for standard error: the location lines (when the
// error has a position in `source`, or an operating-system reason), then the
// fixed last line "Error: unhandled exception: MSG [Kind]". Every line ends
// in a line feed.
std::string formatErrorReport(const PelluxError& error, const LoadedSource& source, bool colour);

}  // namespace pellux
