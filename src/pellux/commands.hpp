// The three commands: read, compile and run.
#pragma once

#include <string>

#include "pellux/report.hpp"

namespace pellux {

// Each fills `source` with the input it read, so that the caller can point at
// an error in it.
void readCommand(const std::string& input, LoadedSource& source);
void compileFile(const std::string& input, const std::string& output, LoadedSource& source);
void runFile(const std::string& input, LoadedSource& source);

}  // namespace pellux
