# Writes OUTPUT, a C++ source that defines pellux::runtimeModuleText() as the
# bytes of INPUT. Run as: cmake -DINPUT=... -DOUTPUT=... -P embed_text.cmake
# A byte array rather than a raw string literal, so that no text in the
# runtime can end the literal early.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keeps the generated file readable in a diff tool.
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}"
"// Generated at build time from src/runtime/pellux_runtime.nim; do not edit.
#include \"runtime/runtime_text.hpp\"

namespace pellux {
namespace {

constexpr unsigned char kRuntimeText[] = {
    ${bytes}
};

}  // namespace

std::string_view runtimeModuleText() {
  return {reinterpret_cast<const char*>(kRuntimeText), sizeof kRuntimeText};
}

}  // namespace pellux
")
