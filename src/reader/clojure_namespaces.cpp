/*
 * Keeps a table per namespace of what its bare names, aliases and imported classes stand for, and
 * uses it to qualify symbols inside a syntax-quote. noteTopLevelForm fills the tables by matching
 * the shape of forms, evaluating nothing, and forms it does not recognise are passed over without
 * an error. Filling and resolving both work on the entry of namespaces_ that current_ names. Forms
 * therefore have to be noted in source order, and a form affects only symbols resolved after it.
 */
#include "reader/clojure_namespaces.hpp"

#include <span>

#include "reader/clojure_core_names.hpp"

namespace pellux::clojure {

namespace {

// A symbol's namespace and name, split as Clojure splits them: at the first
// slash, except that "/" alone is a name.
struct SplitName {
  std::string_view ns;  // empty when there is none
  std::string_view name;
};

// Both parts are views into `text`, which must outlive them. "clojure.core//" splits into
// "clojure.core" and "/", and "a/b/c" into "a" and "b/c".
SplitName splitName(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos || text == "/") return {{}, text};
  return {text.substr(0, slash), text.substr(slash + 1)};
}

bool isSymbol(const CljVal& value) { return value.kind == ckSymbol; }
bool isKeyword(const CljVal& value, std::string_view name) { return value.kind == ckKeyword && value.kwName() == name; }

// The symbol a form names: the symbol itself or a quoted one.
const CljVal* symbolOf(const CljVal& form) {
  if (isSymbol(form)) return &form;
  // The reader's `'x` and a written (quote x) are matched as the same two-item list. The pointer
  // returned points into `form`.
  if (form.kind == ckList && form.items().size() == 2 && isSymbol(form.items()[0]) &&
      form.items()[0].symName() == "quote" && isSymbol(form.items()[1])) {
    return &form.items()[1];
  }
  return nullptr;
}

// What a quoted argument stands for: `'x` is x; anything else is itself.
const CljVal& unquoted(const CljVal& form) {
  if (form.kind == ckList && form.items().size() == 2 && isSymbol(form.items()[0]) &&
      form.items()[0].symName() == "quote") {
    return form.items()[1];
  }
  return form;
}

bool isSequence(const CljVal& value) { return value.kind == ckList || value.kind == ckVector; }

// The value after a keyword option in a flat list of options.
const CljVal* optionValue(std::span<const CljVal> options, std::string_view key) {
  // Comparing i + 1 with the size keeps a final keyword without a value from reading past the end,
  // and holds for an empty span too. The first match wins.
  for (std::size_t i = 0; i + 1 < options.size(); ++i) {
    if (isKeyword(options[i], key)) return &options[i + 1];
  }
  return nullptr;
}

// `declare` is left out because it defines all its arguments, where these define only their first.
bool isDefinitionHead(std::string_view head) {
  return head == "def" || head == "defn" || head == "defn-" || head == "defmacro" || head == "defonce" ||
         head == "defmulti";
}

// An empty result covers a non-list, an empty list and a list whose head is no symbol, so a caller
// with a non-empty head may rely on items()[0] being there.
std::string_view headOf(const CljVal& form) {
  if (form.kind != ckList || form.items().empty() || !isSymbol(form.items()[0])) return {};
  std::string_view head = form.items()[0].symName();
  // Qualified, these are the same macros.
  if (head.starts_with("clojure.core/")) head.remove_prefix(13);
  return head;
}

}  // namespace

// Indexing inserts an empty entry, so there is a namespace to look up before any ns form is noted.
NamespaceScope::NamespaceScope() { namespaces_["user"]; }

// The result of find is used unchecked: current_ must always be a key of namespaces_.
// enterNamespace keeps this by setting the name and making the entry together.
const NamespaceScope::Mappings& NamespaceScope::mappings() const { return namespaces_.find(current_)->second; }
NamespaceScope::Mappings& NamespaceScope::mappings() { return namespaces_.find(current_)->second; }

std::optional<std::string> NamespaceScope::aliasTarget(std::string_view alias) const {
  const Mappings& here = mappings();
  if (const auto found = here.aliases.find(alias); found != here.aliases.end()) return found->second;
  return std::nullopt;
}

std::optional<std::string> NamespaceScope::resolveClass(std::string_view name) const {
  const Mappings& here = mappings();
  // An explicit import comes first, so it shadows a java.lang class with the same short name.
  if (const auto found = here.imported.find(name); found != here.imported.end()) return found->second;
  if (const std::optional<std::string_view> full = javaLangClass(name)) return std::string(*full);
  return std::nullopt;
}

// What a bare name maps to in the current namespace, when it maps to a var
// of another namespace or to a class.
std::optional<std::string> NamespaceScope::resolveBareName(std::string_view name) const {
  const Mappings& here = mappings();
  // The namespace's own definitions win over referred and core names. Once app has noted (defn map
  // ...), nothing is returned here and the caller makes it app/map, not clojure.core/map.
  if (here.defined.contains(name)) return std::nullopt;
  if (const auto found = here.referred.find(name); found != here.referred.end()) return found->second;
  if (const auto found = here.coreRenamed.find(name); found != here.coreRenamed.end()) {
    return "clojure.core/" + found->second;
  }
  // When coreOnly is set it alone decides and the exclusions are not consulted; an empty set
  // refers nothing of clojure.core.
  const bool coreReferred = here.coreOnly ? here.coreOnly->contains(name) : !here.coreExcluded.contains(name);
  if (coreReferred && isClojureCoreName(name)) return "clojure.core/" + std::string(name);
  return resolveClass(name);
}

std::string NamespaceScope::resolveInSyntaxQuote(std::string_view symbol) const {
  if (isSpecialFormName(symbol)) return std::string(symbol);
  const SplitName split = splitName(symbol);
  if (split.ns.empty()) {
    // A constructor call: the class's full name and the dot, if the name
    // before the dot is a class.
    if (symbol.size() > 1 && symbol.ends_with('.')) {
      // With java.util.Date imported, "Date." becomes "java.util.Date.". A name that is no known
      // class is kept as written, without a namespace.
      if (const std::optional<std::string> full = resolveClass(symbol.substr(0, symbol.size() - 1))) return *full + ".";
      return std::string(symbol);
    }
    if (symbol.starts_with('.')) return std::string(symbol);
    // A dot inside the name marks it as already full, as in java.util.Date, so no namespace is put
    // before it.
    if (symbol.find('.') != std::string_view::npos) return std::string(symbol);
    if (std::optional<std::string> resolved = resolveBareName(symbol)) return *resolved;
    // The name need not be defined yet: an unknown foo in app becomes app/foo.
    return std::string(current_) + "/" + std::string(symbol);
  }
  // A class is tried before an alias, so String/valueOf gives java.lang.String/valueOf even if
  // String is also an alias.
  if (const std::optional<std::string> full = resolveClass(split.ns)) return *full + "/" + std::string(split.name);
  if (const std::size_t dot = split.name.find('.'); dot != std::string_view::npos && dot > 0) {
    return std::string(symbol);
  }
  // With s an alias of clojure.string, s/join becomes clojure.string/join. A prefix that is no
  // alias is taken as a namespace name already and stays.
  if (const std::optional<std::string> target = aliasTarget(split.ns)) return *target + "/" + std::string(split.name);
  return std::string(symbol);
}

void NamespaceScope::enterNamespace(std::string_view name) {
  current_ = std::string(name);
  // This makes an entry only when there is none, so going back to an earlier namespace finds its
  // mappings intact.
  namespaces_[current_];
}

void NamespaceScope::noteTopLevelForm(const CljVal& form) {
  const std::string_view head = headOf(form);
  if (head.empty()) return;
  const std::span<const CljVal> items = form.items();
  const std::span<const CljVal> arguments = items.subspan(1);
  if (head == "do") {
    // The items are noted one by one in order, so an ns inside a `do` already applies to the
    // definitions after it.
    for (const CljVal& item : arguments) noteTopLevelForm(item);
  } else if (head == "ns") {
    noteNsForm(items);
  } else if (head == "in-ns") {
    if (arguments.empty()) return;
    if (const CljVal* name = symbolOf(arguments[0])) {
      // A namespace that in-ns makes refers nothing of clojure.core.
      const bool fresh = !namespaces_.contains(name->symName());
      enterNamespace(name->symName());
      if (fresh) mappings().coreOnly.emplace();
    }
  } else if (head == "require" || head == "use") {
    // As function calls these take quoted arguments, '[lib :as x], while the clauses of ns hold
    // them bare; removing the quote lets both share noteRequire.
    for (const CljVal& argument : arguments) noteRequire(unquoted(argument), head == "use");
  } else if (head == "import") {
    for (const CljVal& argument : arguments) noteImport(unquoted(argument));
  } else if (head == "refer-clojure") {
    // Each option may carry its own quote, as in (refer-clojure :exclude '[map]), so the list is
    // rebuilt without quotes before keys are paired with values.
    std::vector<CljVal> options;
    for (const CljVal& argument : arguments) options.push_back(unquoted(argument));
    noteReferClojure(options);
  } else if (head == "alias") {
    if (arguments.size() == 2) {
      const CljVal* alias = symbolOf(arguments[0]);
      const CljVal* target = symbolOf(arguments[1]);
      if (alias && target) mappings().aliases[std::string(alias->symName())] = std::string(target->symName());
    }
  } else if (isDefinitionHead(head) || head == "declare") {
    // (def x y) defines x only, while (declare x y) defines both. The minimum also copes with a
    // definition form that has no arguments.
    const std::size_t last = head == "declare" ? arguments.size() : std::min<std::size_t>(arguments.size(), 1);
    for (std::size_t i = 0; i < last; ++i) {
      if (isSymbol(arguments[i])) mappings().defined.insert(std::string(arguments[i].symName()));
    }
  }
}

void NamespaceScope::noteNsForm(std::span<const CljVal> items) {
  if (items.size() < 2 || !isSymbol(items[1])) return;
  enterNamespace(items[1].symName());
  for (const CljVal& reference : items.subspan(2)) {
    // This passes over a docstring or an attribute map between the name and the clauses.
    if (!isSequence(reference) || reference.items().empty() || reference.items()[0].kind != ckKeyword) continue;
    const std::string_view kind = reference.items()[0].kwName();
    const std::span<const CljVal> rest = reference.items().subspan(1);
    if (kind == "require" || kind == "use") {
      for (const CljVal& required : rest) noteRequire(required, kind == "use");
    } else if (kind == "import") {
      for (const CljVal& imported : rest) noteImport(imported);
    } else if (kind == "refer-clojure") {
      noteReferClojure(rest);
    }
  }
}

// What a require names: a lib, [lib & options], or a prefix list
// (prefix lib...) whose entries name libs under the prefix.
void NamespaceScope::noteRequire(const CljVal& required, bool use) {
  if (isSymbol(required)) return noteRequireLib(required.symName(), {}, use);
  if (!isSequence(required) || required.items().empty() || !isSymbol(required.items()[0])) return;
  const std::span<const CljVal> items = required.items();
  const std::string_view lib = items[0].symName();
  // A keyword in second place, or nothing there, means a single lib. Otherwise it is a prefix
  // list: (clojure [string :as s] set) notes clojure.string with its alias, then clojure.set.
  if (items.size() == 1 || items[1].kind == ckKeyword) return noteRequireLib(lib, items.subspan(1), use);
  for (const CljVal& inner : items.subspan(1)) {
    if (isSymbol(inner)) {
      noteRequireLib(std::string(lib) + "." + std::string(inner.symName()), {}, use);
    } else if (isSequence(inner) && !inner.items().empty() && isSymbol(inner.items()[0])) {
      noteRequireLib(std::string(lib) + "." + std::string(inner.items()[0].symName()), inner.items().subspan(1), use);
    }
  }
}

void NamespaceScope::noteRequireLib(std::string_view lib, std::span<const CljVal> options, bool use) {
  Mappings& here = mappings();
  for (const std::string_view key : {"as", "as-alias"}) {
    if (const CljVal* alias = optionValue(options, key); alias && isSymbol(*alias)) {
      here.aliases[std::string(alias->symName())] = std::string(lib);
    }
  }
  // Names referred one by one; `:refer :all` and a bare `use` refer every
  // public var of the lib, which the reader does not know.
  if (const CljVal* names = optionValue(options, use ? "only" : "refer"); names && isSequence(*names)) {
    for (const CljVal& name : names->items()) {
      if (isSymbol(name)) here.referred[std::string(name.symName())] = std::string(lib) + "/" + std::string(name.symName());
    }
  }
  if (const CljVal* renames = optionValue(options, "rename"); renames && renames->kind == ckMap) {
    // Renames come after the referred names because they replace them: `:refer [join] :rename
    // {join j}` first adds join, then drops it and maps j to the lib's join.
    for (const CljPair& pair : renames->pairs()) {
      if (isSymbol(pair.key) && isSymbol(pair.value)) {
        here.referred.erase(std::string(pair.key.symName()));
        here.referred[std::string(pair.value.symName())] = std::string(lib) + "/" + std::string(pair.key.symName());
      }
    }
  }
}

// (:import java.util.Date (java.util Map List) [java.io File]).
void NamespaceScope::noteImport(const CljVal& imported) {
  Mappings& here = mappings();
  if (isSymbol(imported)) {
    const std::string_view full = imported.symName();
    const std::size_t dot = full.rfind('.');
    // java.util.Date is stored under Date, the part after its last dot; a symbol without a dot has
    // no package and is ignored.
    if (dot != std::string_view::npos) here.imported[std::string(full.substr(dot + 1))] = std::string(full);
    return;
  }
  if (!isSequence(imported) || imported.items().empty() || !isSymbol(imported.items()[0])) return;
  const std::string package(imported.items()[0].symName());
  for (const CljVal& name : imported.items().subspan(1)) {
    if (isSymbol(name)) here.imported[std::string(name.symName())] = package + "." + std::string(name.symName());
  }
}

void NamespaceScope::noteReferClojure(std::span<const CljVal> options) {
  Mappings& here = mappings();
  if (const CljVal* names = optionValue(options, "exclude"); names && isSequence(*names)) {
    for (const CljVal& name : names->items()) {
      if (isSymbol(name)) here.coreExcluded.insert(std::string(name.symName()));
    }
  }
  if (const CljVal* names = optionValue(options, "only"); names && isSequence(*names)) {
    // A new set replaces any earlier one, so `:only []` leaves no core name referred, unlike an
    // absent `:only`.
    here.coreOnly.emplace();
    for (const CljVal& name : names->items()) {
      if (isSymbol(name)) here.coreOnly->insert(std::string(name.symName()));
    }
  }
  if (const CljVal* renames = optionValue(options, "rename"); renames && renames->kind == ckMap) {
    for (const CljPair& pair : renames->pairs()) {
      if (isSymbol(pair.key) && isSymbol(pair.value)) {
        // The old name stops meaning the core var and the new one is mapped back to it: {map
        // core-map} excludes map and resolves core-map to clojure.core/map.
        here.coreExcluded.insert(std::string(pair.key.symName()));
        here.coreRenamed[std::string(pair.value.symName())] = std::string(pair.key.symName());
      }
    }
  }
}

}  // namespace pellux::clojure
