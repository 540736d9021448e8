// let and loop, and the destructuring that every binding form shares.
//
// Destructuring follows Clojure's own: a vector pattern takes its items by
// `nth` (by `seq`/`first`/`next` when it has a rest after `&`), a map
// pattern by `get`, after turning a seq (the rest arguments of a function
// called with keys and values) into a map. The functions called are named
// in clojure.core, so no local of the user's can stand in for them.
#include <string>

#include "emitter/semantic/macros/families.hpp"

namespace pellux::macros {

namespace {

void bindVector(const Expansion& ex, const CljVal& pattern, const CljVal& init, FormList& out);
void bindMap(const Expansion& ex, const CljVal& pattern, const CljVal& init, FormList& out);

bool hasNamespace(std::string_view name) { return name.size() > 1 && name.find('/') != std::string_view::npos; }

// The part of a namespaced name after its namespace.
std::string_view localPart(std::string_view name) {
  if (!hasNamespace(name)) return name;
  return name.substr(name.find('/') + 1);
}

std::string_view namespacePart(std::string_view name) {
  if (!hasNamespace(name)) return {};
  return name.substr(0, name.find('/'));
}

void bindPattern(const Expansion& ex, const CljVal& pattern, const CljVal& init, FormList& out) {
  switch (pattern.kind) {
    case ckSymbol:
      if (hasNamespace(pattern.symName())) {
        Expansion::failAt(pattern, "Can't let qualified name: " + std::string(pattern.symName()));
      }
      out.add(pattern, init);
      return;
    case ckVector: return bindVector(ex.at(pattern), pattern, init, out);
    case ckMap: return bindMap(ex.at(pattern), pattern, init, out);
    default: Expansion::failAt(pattern, "Unsupported binding form: " + printedForm(pattern));
  }
}

void bindVector(const Expansion& ex, const CljVal& pattern, const CljVal& init, FormList& out) {
  const auto items = pattern.items();
  bool hasRest = false;
  for (const CljVal& item : items) hasRest = hasRest || isSymbol(item, "&");
  const CljVal whole = ex.gensym("vec");
  out.add(whole, init);
  // With a rest, the items are walked as a seq: a seq's nth would walk it
  // from the start for each item.
  CljVal rest;
  CljVal item;
  if (hasRest) {
    rest = ex.gensym("seq");
    item = ex.gensym("first");
    out.add(rest, ex.call("clojure.core/seq", {whole}));
  }
  std::int64_t index = 0;
  bool seenRest = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const CljVal& each = items[i];
    const bool marker = isSymbol(each, "&") || isKeyword(each, "as");
    if (marker && i + 1 == items.size()) {
      Expansion::failAt(each, "Unsupported binding form: " + printedForm(each) + " must be followed by a binding");
    }
    if (isSymbol(each, "&")) {
      bindPattern(ex, items[++i], rest, out);
      seenRest = true;
    } else if (isKeyword(each, "as")) {
      bindPattern(ex, items[++i], whole, out);
    } else if (seenRest) {
      Expansion::failAt(each, "Unsupported binding form, only :as can follow & parameter");
    } else if (hasRest) {
      out.add(item, ex.call("clojure.core/first", {rest}));
      out.add(rest, ex.call("clojure.core/next", {rest}));
      bindPattern(ex, each, item, out);
    } else {
      bindPattern(ex, each, ex.call("clojure.core/nth", {whole, atOffset(cljInt(index), ex.offset()), cljNil()}), out);
    }
    if (!marker) ++index;
  }
}

// The value of `key` in a map pattern, or nullptr.
const CljVal* entryOf(const CljVal& pattern, std::string_view key) {
  for (const CljPair& pair : pattern.pairs()) {
    if (isKeyword(pair.key, key)) return &pair.value;
  }
  return nullptr;
}

// The default of a local named `name` in the :or map, or nullptr.
const CljVal* defaultOf(const CljVal* defaults, std::string_view name) {
  if (defaults == nullptr) return nullptr;
  for (const CljPair& pair : defaults->pairs()) {
    if (pair.key.kind == ckSymbol && pair.key.symName() == name) return &pair.value;
  }
  return nullptr;
}

// (get map key) or (get map key default).
CljVal lookup(const Expansion& ex, const CljVal& map, const CljVal& key, const CljVal* fallback) {
  if (fallback == nullptr) return ex.call("clojure.core/get", {map, key});
  return ex.call("clojure.core/get", {map, key, *fallback});
}

// The names of a :keys, :strs or :syms vector (`kind`), each bound to the
// value of the key it names; `prefix` is the namespace of `:ns/keys`.
void bindNamedKeys(const Expansion& ex, std::string_view kind, std::string_view prefix, const CljVal& names,
                   const CljVal& map, const CljVal* defaults, FormList& out) {
  if (names.kind != ckVector) {
    Expansion::failAt(names, ":" + std::string(kind) + " in a map binding must be followed by a vector");
  }
  for (const CljVal& each : names.items()) {
    if (each.kind != ckSymbol && each.kind != ckKeyword) {
      Expansion::failAt(each, "Unsupported binding form: " + printedForm(each));
    }
    const std::string_view full = each.kind == ckSymbol ? each.symName() : each.kwName();
    const std::string_view name = localPart(full);
    const std::string_view space = prefix.empty() ? namespacePart(full) : prefix;
    const std::string qualified = space.empty() ? std::string(name) : std::string(space) + "/" + std::string(name);
    const Expansion here = ex.at(each);
    CljVal key;
    if (kind == "keys") {
      key = here.copied(ckKeyword, qualified);
    } else if (kind == "strs") {
      key = here.copied(ckString, full);
    } else {
      key = here.quoted(here.copied(ckSymbol, qualified));
    }
    const CljVal local = name == full && each.kind == ckSymbol ? each : here.copied(ckSymbol, name);
    out.add(local, lookup(here, map, key, defaultOf(defaults, name)));
  }
}

void bindMap(const Expansion& ex, const CljVal& pattern, const CljVal& init, FormList& out) {
  const CljVal map = ex.gensym("map");
  out.add(map, init);
  // Keys and values given as a seq, as rest arguments are, make a map.
  out.add(map, ex.call("if", {ex.call("clojure.core/seq?", {map}),
                              ex.call("clojure.core/seq-to-map-for-destructuring", {map}), map}));
  const CljVal* defaults = entryOf(pattern, "or");
  if (defaults != nullptr && defaults->kind != ckMap) {
    Expansion::failAt(*defaults, ":or in a map binding must be followed by a map");
  }
  if (const CljVal* whole = entryOf(pattern, "as")) bindPattern(ex, *whole, map, out);
  // Explicit patterns first, then the named keys, as Clojure orders them.
  for (const CljPair& pair : pattern.pairs()) {
    if (pair.key.kind == ckKeyword) {
      const std::string_view name = localPart(pair.key.kwName());
      if (name == "keys" || name == "strs" || name == "syms" || pair.key.kwName() == "as" ||
          pair.key.kwName() == "or") {
        continue;
      }
    }
    const CljVal* fallback = pair.key.kind == ckSymbol ? defaultOf(defaults, pair.key.symName()) : nullptr;
    bindPattern(ex, pair.key, lookup(ex.at(pair.key), map, pair.value, fallback), out);
  }
  for (const CljPair& pair : pattern.pairs()) {
    if (pair.key.kind != ckKeyword) continue;
    const std::string_view full = pair.key.kwName();
    const std::string_view name = localPart(full);
    if (name == "keys" || name == "strs" || name == "syms") {
      bindNamedKeys(ex, name, namespacePart(full), pair.value, map, defaults, out);
    }
  }
}

CljVal expandLet(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  checkBindingVector(form, args, "let");
  return letStar(ex, args[0].items(), args.subspan(1));
}

// A loop whose patterns destructure binds each value to a plain local
// first, loops over those, and destructures them again in the body, so
// that recur gives new values to the plain locals.
CljVal expandLoop(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  checkBindingVector(form, args, "loop");
  const auto bindings = args[0].items();
  const auto body = args.subspan(1);
  bool plain = true;
  for (std::size_t i = 0; i < bindings.size(); i += 2) plain = plain && bindings[i].kind == ckSymbol;
  if (plain) return ex.call("loop*", args[0], body);
  FormList outer;
  FormList loopLocals;
  FormList inner;
  for (std::size_t i = 0; i < bindings.size(); i += 2) {
    const CljVal& pattern = bindings[i];
    const CljVal local = pattern.kind == ckSymbol ? pattern : ex.at(pattern).gensym("G");
    outer.add(local, bindings[i + 1]);
    if (pattern.kind != ckSymbol) outer.add(pattern, local);
    loopLocals.add(local, local);
    inner.add(pattern, local);
  }
  const CljVal innerLet = ex.call("clojure.core/let", inner.vector(ex), body);
  return ex.call("clojure.core/let", {outer.vector(ex), ex.call("loop*", {loopLocals.vector(ex), innerLet})});
}

constexpr Macro macros[] = {
    {"let", expandLet},
    {"loop", expandLoop},
};

}  // namespace

void destructure(const Expansion& ex, const CljVal& pattern, const CljVal& init, FormList& bindings) {
  bindPattern(ex, pattern, init, bindings);
}

CljVal letStar(const Expansion& ex, std::span<const CljVal> bindingPairs, std::span<const CljVal> body) {
  FormList bindings;
  for (std::size_t i = 0; i + 1 < bindingPairs.size(); i += 2) {
    bindPattern(ex, bindingPairs[i], bindingPairs[i + 1], bindings);
  }
  return ex.call("let*", bindings.vector(ex), body);
}

void checkBindingVector(const CljVal& form, std::span<const CljVal> args, std::string_view what) {
  if (args.empty() || args[0].kind != ckVector) {
    Expansion::failAt(args.empty() ? form : args[0], std::string(what) + " requires a vector for its binding");
  }
  if (args[0].items().size() % 2 != 0) {
    Expansion::failAt(args[0], std::string(what) + " requires an even number of forms in binding vector");
  }
}

std::span<const Macro> bindingMacros() { return macros; }

}  // namespace pellux::macros
