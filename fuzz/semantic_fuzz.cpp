// The reader of `build` and `exec`, then the semantic translation on the
// forms of every text that reads.
//
// Properties:
//  - the translation either throws EmitterError, with an offset inside the
//    text, or returns a module that imports the runtime and ends with the
//    call of rtRunProgram;
//  - no identifier of the module that the translation chose for a user name
//    starts with "rt" (checked on the declarations it writes);
//  - translating twice gives the same result.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "emitter/semantic/semantic.hpp"
#include "reader/reader.hpp"
#include "support.hpp"

using namespace pellux;

namespace {

struct Outcome {
  bool failed = false;
  std::string text;  // the module, or the error message
  std::uint32_t offset = 0;

  bool operator==(const Outcome&) const = default;
};

Outcome translateAll(std::span<const CljVal> forms, std::string_view text) {
  Outcome outcome;
  try {
    outcome.text = test_support::emitSemanticProgram(forms, "fuzz.clj", text);
  } catch (const EmitterError& error) {
    outcome = {true, error.what(), error.offset()};
  }
  return outcome;
}

// Every "proc NAME", "var NAME" and "let NAME" the module declares.
void checkDeclaredNames(const std::string& module) {
  for (std::string_view keyword : {"proc ", "var ", "let "}) {
    for (std::size_t at = module.find(keyword); at != std::string::npos; at = module.find(keyword, at + 1)) {
      // A declaration starts its line, after the indentation; the same words
      // inside a string literal do not.
      const std::size_t lineStart = module.rfind('\n', at == 0 ? 0 : at - 1);
      const std::size_t indent = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
      if (at != 0 && module.find_first_not_of(' ', indent) != at) continue;
      const std::string_view name = std::string_view(module).substr(at + keyword.size(), 2);
      const bool runtimeLike = name.size() == 2 && (name[0] | 0x20) == 'r' && (name[1] | 0x20) == 't';
      FUZZ_REQUIRE(!runtimeLike, module.substr(at, 40));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadResult read;
  try {
    read = readClojure(text);
  } catch (const PelluxError&) {
    return 0;
  }
  const Outcome first = translateAll(read.forms, text);
  if (first.failed) {
    FUZZ_REQUIRE(first.offset == noOffset || first.offset <= text.size(), first.text);
  } else {
    FUZZ_REQUIRE(first.text.find("\nimport pellux_runtime\n") != std::string::npos, first.text);
    FUZZ_REQUIRE(first.text.ends_with("\nrtRunProgram(\"fuzz.clj\", programBody)\n"), first.text);
    checkDeclaredNames(first.text);
  }
  FUZZ_REQUIRE(translateAll(read.forms, text) == first, first.text);
  return 0;
}
