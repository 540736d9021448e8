// The error report: where in the source an error lies, and the lines the
// driver writes to standard error for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/lines.hpp"
#include "types/types.hpp"

namespace pellux {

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
