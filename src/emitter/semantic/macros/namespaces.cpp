// ns, at the level scripts use it: the namespace is entered and each
// reference clause becomes the call that loads or refers what it names,
// which the translation carries out as it meets it.
#include <string>

#include "emitter/semantic/macros/families.hpp"

namespace pellux::macros {

namespace {

// (ns name doc? attributes? (:require libspec*) ...) is
// (do (in-ns 'name) (require 'libspec ...) ...).
CljVal expandNs(const CljVal& form, const Expansion& ex) {
  auto args = argsOf(form);
  if (args[0].kind != ckSymbol) Expansion::failAt(args[0], "ns name must be a symbol");
  FormList body;
  body.add(ex.symbol("do")).add(ex.call("clojure.core/in-ns", {ex.quoted(args[0])}));
  args = args.subspan(1);
  if (!args.empty() && args[0].kind == ckString) args = args.subspan(1);
  if (!args.empty() && args[0].kind == ckMap) args = args.subspan(1);
  for (const CljVal& clause : args) {
    if (clause.kind != ckList || clause.items().empty() || clause.items()[0].kind != ckKeyword) {
      Expansion::failAt(clause, "Unsupported ns clause: " + printedForm(clause));
    }
    const std::string_view kind = clause.items()[0].kwName();
    // A script has no class to generate.
    if (kind == "gen-class") continue;
    if (kind != "require" && kind != "use" && kind != "import" && kind != "refer-clojure") {
      Expansion::failAt(clause, "Unsupported ns clause: " + printedForm(clause.items()[0]));
    }
    const Expansion here = ex.at(clause);
    FormList call;
    call.add(here.copied(ckSymbol, "clojure.core/" + std::string(kind)));
    for (const CljVal& required : argsOf(clause)) call.add(here.quoted(required));
    body.add(call.list(here));
  }
  return body.list(ex);
}

constexpr Macro macros[] = {
    {"ns", expandNs, 1},
};

}  // namespace

std::span<const Macro> namespaceMacros() { return macros; }

}  // namespace pellux::macros
