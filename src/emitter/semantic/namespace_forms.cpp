// The namespace forms at the level scripts use them: in-ns names the
// namespace the program's vars live in, and require gives the names of the
// libraries that come with the runtime their aliases and referred names.
// Both take effect as the translation meets them at the top level, as they
// do in Clojure when the form before the next one runs.
#include <algorithm>
#include <array>
#include <string>

#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"
#include "text/printer.hpp"

namespace pellux::semantic {

namespace {

// The libraries a program may require: those whose functions are builtins.
constexpr std::array<std::string_view, 7> libraries = {
    "clojure.core", "clojure.string", "clojure.set", "clojure.walk", "clojure.pprint", "clojure.edn", "clojure.java.io",
};

// The quoted form of an argument, as (require '[...]) writes it.
const CljVal& unquoted(const CljVal& form) {
  if (headName(form) == "quote" && form.items().size() == 2) return form.items()[1];
  fail(form, "Unsupported namespace form: the argument must be quoted");
}

void topLevelInNs(Translation& t, const CljVal& form) {
  const auto items = form.items();
  if (items.size() != 2)
    fail(form, "Wrong number of args (" + std::to_string(items.size() - 1) + ") passed to: clojure.core/in-ns");
  const CljVal& name = unquoted(items[1]);
  if (name.kind != ckSymbol) fail(items[1], "in-ns takes a symbol");
  t.currentNamespace = std::string(name.symName());
}

// One library of a require: a name, or [name :as alias :refer [names...]].
void requireLibrary(Translation& t, const CljVal& required) {
  const CljVal* name = &required;
  std::span<const CljVal> options;
  if (required.kind == ckVector && !required.items().empty()) {
    name = &required.items()[0];
    options = required.items().subspan(1);
  }
  if (name->kind != ckSymbol) fail(required, "Unsupported library in require: " + printValue(required));
  const std::string_view library = name->symName();
  if (std::find(libraries.begin(), libraries.end(), library) == libraries.end()) {
    std::string path(library);
    std::replace(path.begin(), path.end(), '.', '/');
    std::replace(path.begin(), path.end(), '-', '_');
    fail(*name, "Could not locate " + path + "__init.class, " + path + ".clj or " + path + ".cljc on classpath.");
  }
  if (std::find(t.loadedLibraries.begin(), t.loadedLibraries.end(), library) == t.loadedLibraries.end())
    t.loadedLibraries.emplace_back(library);
  for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
    const CljVal& key = options[i];
    const CljVal& value = options[i + 1];
    if (macros::isKeyword(key, "as") && value.kind == ckSymbol) {
      t.aliases[std::string(value.symName())] = std::string(library);
    } else if (macros::isKeyword(key, "refer") && value.kind == ckVector) {
      for (const CljVal& referred : value.items()) {
        if (referred.kind == ckSymbol) t.referred[std::string(referred.symName())] = std::string(library);
      }
    }
  }
}

void topLevelRequire(Translation& t, const CljVal& form) {
  for (const CljVal& arg : form.items().subspan(1)) {
    const CljVal& required = unquoted(arg);
    if (required.kind == ckKeyword) continue;  // :reload and the like
    requireLibrary(t, required);
  }
}

// import, use and refer-clojure change nothing a script relies on.
void topLevelAccepted(Translation&, const CljVal&) {}

// clojure.core/in-ns and the others find these entries too.
constexpr SpecialForm forms[] = {
    {.name = "in-ns", .topLevel = topLevelInNs},
    {.name = "require", .topLevel = topLevelRequire},
    {.name = "import", .topLevel = topLevelAccepted},
    {.name = "use", .topLevel = topLevelAccepted},
    {.name = "refer-clojure", .topLevel = topLevelAccepted},
};

}  // namespace

constinit const std::span<const SpecialForm> namespaceForms = forms;

}  // namespace pellux::semantic
