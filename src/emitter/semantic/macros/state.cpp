// delay. (atoms, volatiles and the rest of state are functions.)
#include "emitter/semantic/macros/families.hpp"

namespace pellux::macros {

namespace {

// (delay body*) runs its body once, when first forced.
CljVal expandDelay(const CljVal& form, const Expansion& ex) {
  FormList arity;
  arity.add(ex.vector({})).add(argsOf(form));
  return ex.call("new", {ex.symbol("clojure.lang.Delay"), ex.call("fn*", {arity.list(ex)})});
}

constexpr Macro macros[] = {
    {"delay", expandDelay},
};

}  // namespace

std::span<const Macro> stateMacros() { return macros; }

}  // namespace pellux::macros
