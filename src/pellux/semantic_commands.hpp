// The commands of the semantic translation: build and exec.
#pragma once

#include <span>
#include <string>

#include "pellux/report.hpp"

namespace pellux {

// Writes the module of the semantic translation to `output` and the runtime
// module pellux_runtime.nim beside it, then prints "Generated: " and the path.
void buildFile(const std::string& input, const std::string& output, LoadedSource& source);
// Translates, builds with nim in the temporary directory (or takes the
// executable kept from an earlier build of the same text, unless `rebuild`)
// and runs the program with `programArgs`, its *command-line-args*;
// standard output carries only what the program prints.
void execFile(const std::string& input, LoadedSource& source, bool rebuild, std::span<const std::string> programArgs);

}  // namespace pellux
