// The macros of the semantic translation, by family, each family in a file
// of its own with its table: a macro rewrites one call into forms that are
// nearer the core special forms, and the expander expands what it returns
// again until only core forms are left.
#pragma once

#include <span>
#include <string_view>

#include "emitter/semantic/macros/expansion.hpp"
#include "types/types.hpp"

namespace pellux::macros {

// `form` is the whole call, its head included.
using MacroFn = CljVal (*)(const CljVal& form, const Expansion& ex);

// A call with fewer arguments than `least`, or more than `most` (when not
// `anyCount`), is refused as Clojure refuses a macro called so.
inline constexpr int anyCount = -1;
struct Macro {
  std::string_view name;
  MacroFn expand;
  int least = 0;
  int most = anyCount;
};

std::span<const Macro> definitionMacros();   // fn defn defn- letfn declare
std::span<const Macro> bindingMacros();      // let loop
std::span<const Macro> conditionalMacros();  // when if-let cond case and or ...
std::span<const Macro> threadingMacros();    // -> ->> as-> some-> cond-> doto ..
std::span<const Macro> iterationMacros();    // doseq dotimes while for lazy-seq lazy-cat
std::span<const Macro> errorMacros();        // assert
std::span<const Macro> stateMacros();        // delay binding with-out-str with-in-str with-open
std::span<const Macro> namespaceMacros();    // ns
std::span<const Macro> multimethodMacros();  // defmulti defmethod

// Shared by the families: the bindings that give the names of `pattern`
// (a symbol, or a vector or map to destructure) their values from `init`,
// as pairs of a symbol and its init appended to `bindings`.
void destructure(const Expansion& ex, const CljVal& pattern, const CljVal& init, FormList& bindings);

// (let* [bindings...] body...) after destructuring each pattern of a
// binding vector, whose shape the caller has checked.
CljVal letStar(const Expansion& ex, std::span<const CljVal> bindingPairs, std::span<const CljVal> body);

// Checks a binding vector of a form named `what` ("let", "loop"...):
// `form` is the call and `bindings` its second item.
void checkBindingVector(const CljVal& form, std::span<const CljVal> args, std::string_view what);

}  // namespace pellux::macros
