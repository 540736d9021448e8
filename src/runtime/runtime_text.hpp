// The text of the Nim runtime module, src/runtime/pellux_runtime.nim with the
// rt_*.nim files it includes put in place of their `include` lines: the build
// turns that one text into a byte array, so the binary carries exactly the
// runtime that the runtime's own tests ran.
#pragma once

#include <string_view>

namespace pellux {

// The whole module text, byte for byte; valid for the life of the program.
std::string_view runtimeModuleText();

// How every version of the module text begins: what marks a file as a copy
// of the runtime that pellux wrote, which a new copy may replace.
constexpr std::string_view runtimeSignature() { return "## pellux_runtime:"; }

}  // namespace pellux
