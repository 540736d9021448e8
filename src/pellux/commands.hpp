// The three commands: read, compile and run.
#pragma once

#include <string>
#include <string_view>

#include "pellux/report.hpp"

namespace pellux {

// Reads the input into `source`, stopping at the largest text the reader
// accepts.
void loadSource(const std::string& path, LoadedSource& source);
// Stops the command when `output`, where `what` (such as "the generated
// module") would go, names the same file as `input`.
void refuseToOverwriteInput(const std::string& input, const std::string& output,
                            std::string_view what = "the generated module");

// Each fills `source` with the input it read, so that the caller can point at
// an error in it.
void readCommand(const std::string& input, LoadedSource& source);
void compileFile(const std::string& input, const std::string& output, LoadedSource& source);
void runFile(const std::string& input, LoadedSource& source);

}  // namespace pellux
