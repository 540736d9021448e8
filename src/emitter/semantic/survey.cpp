// The survey of a program's top-level definitions, and the names of the
// program: its top-level names, the symbols of the current form, locals and
// what a symbol resolves to.
#include <algorithm>
#include <functional>

#include "emitter/semantic/macros/expander.hpp"
#include "emitter/semantic/translation.hpp"

namespace pellux::semantic {

Translation::Translation(std::string_view path, std::string_view text) : sourcePath(path), lines(text) {
  // About one definition per 250 bytes in long programs: tables that never
  // rehash cost less than tables that double.
  const std::size_t expected = text.size() / 250;
  survey.globalNames.reserve(expected);
  survey.globals.reserve(expected);
  names.reserve(expected);
}

// ---- the survey ------------------------------------------------------------

// Counts each definition and declaration of a top-level form towards its
// name's record: each `def`, also inside a top-level `do`. The survey sees
// a form with the macro calls at its head expanded (so `defn` and
// `declare` are `def`s by then); `fnStar` tells whether a def's init is a
// function.
namespace {

// The names that def, defn and defn- define inside a form (as a script's
// (let [cache (atom {})] (defn f ...)) does): each makes its name a var.
void nestedDefinitions(const CljVal& form, std::vector<std::string_view>& names) {
  if (form.kind != ckList && form.kind != ckVector) return;
  const auto items = form.items();
  const std::string_view head = headName(form);
  if (head == "quote") return;
  if ((head == "def" || head == "defn" || head == "defn-") && items.size() > 1 && items[1].kind == ckSymbol) {
    names.push_back(items[1].symName());
  }
  for (const CljVal& item : items) nestedDefinitions(item, names);
}

}  // namespace

void Translation::surveyForm(const CljVal& form, const std::function<bool(const CljVal&)>& isFunction) {
  const std::string_view head = headName(form);
  const auto items = form.items();
  if (head != "do" && head != "def") {
    std::vector<std::string_view> names;
    nestedDefinitions(form, names);
    for (const std::string_view name : names) {
      const std::uint32_t index = globalEntry(name);
      survey.order.push_back(index);
      ++survey.globals[index].definitions;
      survey.globals[index].onlyFunctions = false;
    }
    return;
  }
  if (head == "do") {
    for (const CljVal& item : items.subspan(1)) surveyForm(item, isFunction);
  } else if (head == "def" && items.size() >= 2 && items[1].kind == ckSymbol) {
    const std::uint32_t index = globalEntry(items[1].symName());
    survey.order.push_back(index);
    Global& global = survey.globals[index];
    if (items.size() == 2) {
      // (def name), as declare makes: the name exists, with no value.
      global.declared = true;
      return;
    }
    ++global.definitions;
    global.onlyFunctions = global.onlyFunctions && items.size() == 3 && isFunction(items[2]);
  }
}

// ---- top-level names -------------------------------------------------------

std::uint32_t Translation::globalEntry(std::string_view name) {
  const std::uint32_t hash = NameTable::hashOf(name);
  bool added = false;
  const std::uint32_t index = survey.globalNames.insert(name, hash, added);
  if (added) {
    survey.globals.emplace_back().clojureName = std::string(name);
    status.push_back(0);
    if (const Builtin* builtin = findBuiltin(name)) survey.hiddenBuiltins.push_back(builtin);
    // A record of the current form that found no such name learns of it.
    const std::uint32_t symbol = formNames.find(name, hash);
    if (symbol != FormNames::absent) symbols[symbol].global = notLookedUp;
  }
  return index;
}

std::uint32_t Translation::registerGlobal(std::string_view name) {
  // The translation meets the definitions in the order the survey did, so
  // the next one surveyed is nearly always this one: no lookup then.
  const bool nextSurveyed =
      surveyed < survey.order.size() && survey.globals[survey.order[surveyed]].clojureName == name;
  const std::uint32_t index = nextSurveyed ? survey.order[surveyed++] : globalEntry(name);
  if (isRegistered(index)) return index;
  status[index] |= registeredBit;
  Global& global = survey.globals[index];
  global.ident = names.global(name);
  globalOrder.push_back(index);
  // A name defined once, as a function, and never declared is a procedure
  // per arity; any other lives in a module variable.
  const bool staticFn = global.definitions == 1 && global.onlyFunctions && !global.declared;
  global.kind = staticFn ? GlobalKind::staticFn : GlobalKind::var;
  if (!staticFn) {
    globalVars += "var ";
    globalVars += global.ident;
    globalVars += ": RtVal\n";
  }
  return index;
}

const std::string& Translation::valueIdentOf(std::uint32_t index) {
  const auto [known, added] = valueIdents.try_emplace(index);
  if (added) known->second = names.global(survey.globals[index].clojureName + "-fn");
  return known->second;
}

// ---- the symbols of a form, and locals ---------------------------------------

namespace {

// Whether a name reaches into Java rather than into a namespace: a member of a
// class (Math/PI, java.util.UUID/randomUUID: the namespace's last dotted part
// is capitalised, as class names are), a method call (.toString) or a
// constructor (StringBuilder.). Clojure resolves these through the JVM; a
// program may only use the ones the runtime provides, which are builtins.
bool namesHostMember(std::string_view name) {
  if (name.size() > 1 && name.front() == '.' && name != "..") return true;
  if (name.size() > 1 && name.back() == '.' && name.find('/') == std::string_view::npos) return true;
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == name.size()) return false;
  const std::string_view ns = name.substr(0, slash);
  const std::size_t dot = ns.rfind('.');
  const char first = ns[dot == std::string_view::npos ? 0 : dot + 1];
  return first >= 'A' && first <= 'Z';
}

}  // namespace

std::uint32_t Translation::symbolFor(std::string_view name) {
  const std::uint32_t hash = NameTable::hashOf(name);
  if (const std::uint32_t known = formNames.find(name, hash); known != FormNames::absent) return known;
  const auto index = static_cast<std::uint32_t>(symbols.size());
  symbols.push_back(Symbol{name, hash});
  formNames.add(name, hash, index);
  return index;
}

std::uint32_t Translation::symbolOf(const CljVal& symbol) {
  if (const std::uint32_t* known = symbolOfOccurrence.find(&symbol)) return *known;
  const std::uint32_t index = symbolFor(symbol.symName());
  symbolOfOccurrence.add(&symbol, index);
  return index;
}

namespace {

constexpr std::string_view corePrefix = "clojure.core/";

}  // namespace

// A name in clojure.core is its builtin, which nothing hides; one in the
// current namespace is the top-level name.
Translation::Symbol& Translation::lookedUp(std::uint32_t index) {
  Symbol& symbol = symbols[index];
  if (symbol.global != notLookedUp) return symbol;
  // clojure.core/NAME is the builtin whatever the program defines.
  if (const std::string_view core = clojureCoreMember(symbol.name); !core.empty()) {
    symbol.builtin = findBuiltin(core);
    symbol.global = none;
    return symbol;
  }
  const std::size_t slash = symbol.name.find('/');
  if (slash != std::string_view::npos && slash > 0 && symbol.name.substr(0, slash) == currentNamespace) {
    const std::string_view name = symbol.name.substr(slash + 1);
    symbol.global = survey.globalNames.find(name, NameTable::hashOf(name));
    return symbol;
  }
  if (slash != std::string_view::npos && slash > 0) {
    // An alias that require gave names the library's functions.
    const auto alias = aliases.find(std::string(symbol.name.substr(0, slash)));
    if (alias != aliases.end()) {
      symbol.builtin = findBuiltin(alias->second + std::string(symbol.name.substr(slash)));
      symbol.global = none;
      return symbol;
    }
  }
  const auto refer = referred.find(std::string(symbol.name));
  symbol.builtin =
      findBuiltin(refer == referred.end() ? std::string(symbol.name) : refer->second + "/" + std::string(symbol.name));
  if (symbol.builtin != nullptr && slash != std::string_view::npos && symbol.name.starts_with("clojure.") &&
      std::find(loadedLibraries.begin(), loadedLibraries.end(), symbol.name.substr(0, slash)) == loadedLibraries.end())
    symbol.builtin = nullptr;
  const bool hidden = symbol.builtin != nullptr && std::find(survey.hiddenBuiltins.begin(), survey.hiddenBuiltins.end(),
                                                             symbol.builtin) != survey.hiddenBuiltins.end();
  symbol.global = symbol.builtin != nullptr && !hidden ? none : survey.globalNames.find(symbol.name, symbol.hash);
  return symbol;
}

Translation::Resolved Translation::resolve(const CljVal& symbol) {
  const std::uint32_t index = symbolOf(symbol);
  if (const std::uint32_t local = symbols[index].local; local != none) {
    return Resolved{Resolved::localName, &localStack[local].ident};
  }
  const Symbol& known = lookedUp(index);
  // A name only the survey has seen is not defined yet.
  if (known.global != none && isRegistered(known.global)) {
    const Global& global = survey.globals[known.global];
    return Resolved{Resolved::globalName, &global.ident, &global, nullptr, known.global};
  }
  if (known.builtin != nullptr) return Resolved{Resolved::builtinName, nullptr, nullptr, known.builtin};
  if (symbol.symName() == "*ns*") return Resolved{Resolved::namespaceValue};
  if (const std::string_view nimName = coreDynamicVar(symbol.symName()); !nimName.empty()) {
    Resolved resolved{Resolved::coreVarValue};
    resolved.coreVar = nimName;
    return resolved;
  }
  // A class stands for itself, as instance? takes it.
  if (const std::string_view cls = findClassValue(symbol.symName()); !cls.empty()) {
    Resolved resolved{Resolved::classValue};
    resolved.className = cls;
    return resolved;
  }
  if (namesHostMember(symbol.symName())) fail(symbol, "Unsupported host call: " + std::string(symbol.symName()));
  if (macros::isMacroName(symbol.symName())) {
    std::string_view name = symbol.symName();
    if (name.starts_with(corePrefix)) name.remove_prefix(corePrefix.size());
    fail(symbol, "Can't take value of a macro: #'clojure.core/" + std::string(name));
  }
  fail(symbol, "Unable to resolve symbol: " + std::string(symbol.symName()));
}

bool Translation::resolvesToBuiltin(const CljVal& name) {
  const std::uint32_t index = symbolOf(name);
  if (symbols[index].local != none) return false;
  const Symbol& symbol = lookedUp(index);
  if (symbol.global != none && isRegistered(symbol.global)) return false;
  return symbol.builtin != nullptr;
}

void Translation::bindLocal(std::string_view name, std::string ident, StaticType type) {
  const std::uint32_t symbol = symbolFor(name);
  localStack.push_back(Local{std::move(ident), type, symbol, symbols[symbol].local});
  symbols[symbol].local = static_cast<std::uint32_t>(localStack.size() - 1);
}

void Translation::unbindLocals(std::size_t depth) {
  while (localStack.size() > depth) {
    symbols[localStack.back().symbol].local = localStack.back().hidden;
    localStack.pop_back();
  }
}

}  // namespace pellux::semantic
