# Writes OUTPUT, a C++ source that defines pellux::runtimeModuleText() as the
# text of INPUT with each of its `include rt_NAME` lines replaced by the file
# rt_NAME.nim beside it, and TEXT_OUTPUT, that same text as a file of its
# own. The module that `build` writes beside a program is then one file.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DTEXT_OUTPUT=... -P embed_text.cmake
get_filename_component(dir "${INPUT}" DIRECTORY)
file(READ "${INPUT}" text)
string(REGEX MATCHALL "\ninclude rt_[a-z0-9_]+" includes "${text}")
foreach(include IN LISTS includes)
  string(REPLACE "\ninclude " "" name "${include}")
  file(READ "${dir}/${name}.nim" part)
  string(REPLACE "\ninclude ${name}\n" "\n${part}" text "${text}")
endforeach()
file(WRITE "${TEXT_OUTPUT}" "${text}")
# A byte array rather than a raw string literal, so that no text in the
# runtime can end the literal early.
file(READ "${TEXT_OUTPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keeps the generated file readable in a diff tool.
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}"
"// Generated at build time from src/runtime/pellux_runtime.nim and the files
// it includes; do not edit.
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
