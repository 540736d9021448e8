// The text of the Nim runtime module, src/runtime/pellux_runtime.nim, as it
// stands in the repository: the build turns that file into a byte array, so
// the binary carries exactly the runtime that the runtime's own tests ran.
#pragma once

#include <string_view>

namespace pellux {

// The whole module text, byte for byte; valid for the life of the program.
std::string_view runtimeModuleText();

}  // namespace pellux
