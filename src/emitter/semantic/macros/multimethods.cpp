// Multimethods: defmulti makes a clojure.lang.MultiFn from its dispatch
// function, and defmethod adds a method to it, as Clojure's own macros do:
//   (defmulti name doc? attrs? dispatch :default d?) =>
//     (def name (new clojure.lang.MultiFn "name" dispatch d))
//   (defmethod name value fn-tail*) => (. name addMethod value (fn fn-tail*))
#include "emitter/semantic/macros/families.hpp"

namespace pellux::macros {

namespace {

CljVal expandDefmulti(const CljVal& form, const Expansion& ex) {
  auto args = argsOf(form);
  const CljVal& name = args[0];
  if (name.kind != ckSymbol) Expansion::failAt(name, "First argument to defmulti must be a Symbol");
  args = args.subspan(1);
  // The docstring and the attribute map name nothing the program runs.
  if (!args.empty() && args[0].kind == ckString) args = args.subspan(1);
  if (!args.empty() && args[0].kind == ckMap) args = args.subspan(1);
  if (args.empty()) Expansion::failAt(form, "defmulti requires a dispatch function");
  const CljVal& dispatch = args[0];
  const auto options = args.subspan(1);
  if (options.size() % 2 != 0) Expansion::failAt(form, "The number of options to defmulti must be even");
  CljVal defaultValue = ex.keyword("default");
  for (std::size_t i = 0; i < options.size(); i += 2) {
    if (options[i].kind == ckKeyword && options[i].symName() == "default") {
      defaultValue = options[i + 1];
    } else {
      Expansion::failAt(options[i], "Unsupported option to defmulti: " + std::string(options[i].symName()));
    }
  }
  const CljVal made = ex.call("new", {ex.symbol("clojure.lang.MultiFn"), ex.string(name.symName()), dispatch,
                                      defaultValue});
  return ex.call("def", {name, made});
}

CljVal expandDefmethod(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  return ex.call(".", {args[0], ex.symbol("addMethod"), args[1], ex.call("fn", args.subspan(2))});
}

constexpr Macro macros[] = {
    {"defmulti", expandDefmulti, 2},
    {"defmethod", expandDefmethod, 3},
};

}  // namespace

std::span<const Macro> multimethodMacros() { return macros; }

}  // namespace pellux::macros
