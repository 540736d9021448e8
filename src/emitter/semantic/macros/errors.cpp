// assert. (try, catch, finally and throw are core forms; the expander walks
// into them.)
#include "emitter/semantic/macros/families.hpp"

namespace pellux::macros {

namespace {

// (if x nil (throw (new AssertionError (str "Assert failed: " msg? (pr-str 'x))))):
// an Error, which a catch of Exception lets through, as on the JVM.
CljVal expandAssert(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  const CljVal& condition = args[0];
  FormList message;
  message.add(ex.string("Assert failed: "));
  if (args.size() == 2) message.add(args[1]).add(ex.string("\n"));
  message.add(ex.call("clojure.core/pr-str", {ex.quoted(condition)}));
  const CljVal error = ex.call("new", {ex.symbol("AssertionError"), ex.call("clojure.core/str", message.items())});
  return ex.call("if", {condition, cljNil(), ex.call("throw", {error})});
}

constexpr Macro macros[] = {
    {"assert", expandAssert, 1, 2},
};

}  // namespace

std::span<const Macro> errorMacros() { return macros; }

}  // namespace pellux::macros
