// The Clojure functions the semantic translation knows, with the runtime
// procedures that carry them out.
#pragma once

#include <string_view>

namespace pellux::semantic {

struct Builtin {
  std::string_view clojureName;  // "not="
  std::string_view nimName;      // "rtNotEq": the general entry and the direct overloads
  bool oneArgument;              // a direct overload for one argument exists
  bool twoArguments;             // ... for two
  std::string_view boolName;     // a bool-returning fast path for a test, or ""
};

// The builtin of that name, or nullptr.
const Builtin* findBuiltin(std::string_view clojureName);

// The dynamic vars of clojure.core that programs read and rebind with
// binding (*out*, *err*, *in*, *command-line-args*), unqualified or in
// clojure.core: the runtime's variable that holds the var's current value,
// or "" for any other name.
std::string_view coreDynamicVar(std::string_view clojureName);

// The same among the library's (library_builtins.cpp), which findBuiltin
// asks after its own.
const Builtin* findLibraryBuiltin(std::string_view clojureName);

}  // namespace pellux::semantic
