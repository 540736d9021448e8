// fn, defn, defn-, letfn and declare.
//
// `fn` becomes `fn*` with a list per arity: each arity's patterns are
// replaced by fresh parameters that a `let` destructures, and its :pre and
// :post conditions become assertions around the body. `defn` is a `def` of
// an unnamed `fn`, so that the function's calls of its own name go through
// the var, as in Clojure (a later redefinition, a memoized version, is what
// they call).
#include <string>

#include "emitter/semantic/macros/families.hpp"

namespace pellux::macros {

namespace {

// The parameters of one arity, with a pattern replaced by a fresh name that
// `lets` destructures.
CljVal plainParams(const Expansion& ex, const CljVal& params, FormList& lets) {
  FormList plain;
  for (const CljVal& param : params.items()) {
    if (param.kind == ckSymbol) {
      plain.add(param);
      continue;
    }
    const CljVal fresh = ex.at(param).gensym("p");
    plain.add(fresh);
    lets.add(param, fresh);
  }
  return atOffset(plain.vector(ex), params.offset);
}

// (assert condition) for each condition of a :pre or :post vector.
void addAssertions(const Expansion& ex, const CljVal* conditions, FormList& body) {
  if (conditions == nullptr) return;
  if (conditions->kind != ckVector) Expansion::failAt(*conditions, ":pre and :post must be vectors of conditions");
  for (const CljVal& condition : conditions->items()) {
    body.add(ex.at(condition).call("clojure.core/assert", {condition}));
  }
}

const CljVal* conditionsOf(const CljVal& map, std::string_view key) {
  for (const CljPair& pair : map.pairs()) {
    if (isKeyword(pair.key, key)) return &pair.value;
  }
  return nullptr;
}

// One arity, `([params*] body*)`, as fn* takes it.
CljVal arity(const Expansion& ex, const CljVal& signature) {
  if (signature.kind != ckList) {
    Expansion::failAt(signature, "Invalid signature " + printedForm(signature) + " should be a list");
  }
  const auto items = signature.items();
  if (items.empty() || items[0].kind != ckVector) {
    const CljVal& where = items.empty() ? signature : items[0];
    Expansion::failAt(where,
                      "Parameter declaration " +
                          (items.empty() ? std::string("missing") : printedForm(items[0]) + " should be a vector"));
  }
  const Expansion here = ex.at(signature);
  std::span<const CljVal> body = items.subspan(1);
  // A map before the last form holds the conditions.
  const CljVal* pre = nullptr;
  const CljVal* post = nullptr;
  if (body.size() > 1 && body[0].kind == ckMap) {
    pre = conditionsOf(body[0], "pre");
    post = conditionsOf(body[0], "post");
    body = body.subspan(1);
  }
  FormList checked;
  addAssertions(here, pre, checked);
  if (post == nullptr) {
    checked.add(body);
  } else {
    // (let* [% body] (assert post)... %)
    const CljVal percent = here.symbol("%");
    const CljVal value = body.size() == 1 ? body[0] : here.call("do", body);
    FormList afterwards;
    afterwards.add(here.symbol("let*")).add(here.vector({percent, value}));
    addAssertions(here, post, afterwards);
    afterwards.add(percent);
    checked.add(afterwards.list(here));
  }
  FormList lets;
  const CljVal params = plainParams(here, items[0], lets);
  FormList result;
  result.add(params);
  if (lets.empty()) {
    result.add(checked.items());
  } else {
    result.add(here.call("clojure.core/let", lets.vector(here), checked.items()));
  }
  return result.list(here);
}

// fn* with the name, when there is one, and its arities.
CljVal fnStar(const Expansion& ex, const CljVal& form, const CljVal* name, std::span<const CljVal> signatures) {
  FormList fn;
  fn.add(ex.symbol("fn*"));
  if (name != nullptr) fn.add(*name);
  if (signatures.empty()) Expansion::failAt(form, "Parameter declaration missing");
  if (signatures[0].kind == ckVector) {
    fn.add(arity(ex, ex.list(signatures)));
  } else if (signatures[0].kind != ckList) {
    Expansion::failAt(signatures[0], "Parameter declaration " + printedForm(signatures[0]) + " should be a vector");
  } else {
    for (const CljVal& signature : signatures) fn.add(arity(ex, signature));
  }
  return fn.list(ex);
}

CljVal expandFn(const CljVal& form, const Expansion& ex) {
  auto args = argsOf(form);
  const CljVal* name = nullptr;
  if (!args.empty() && args[0].kind == ckSymbol) {
    name = &args[0];
    args = args.subspan(1);
  }
  return fnStar(ex, form, name, args);
}

// (defn name doc? attributes? [params*] body*) or with arities in lists,
// and attributes after them.
CljVal expandDefn(const CljVal& form, const Expansion& ex) {
  auto args = argsOf(form);
  if (args.empty() || args[0].kind != ckSymbol) {
    Expansion::failAt(args.empty() ? form : args[0],
                      "First argument to " + std::string(headName(form)) + " must be a symbol");
  }
  const CljVal& name = args[0];
  args = args.subspan(1);
  if (!args.empty() && args[0].kind == ckString) args = args.subspan(1);
  if (!args.empty() && args[0].kind == ckMap) args = args.subspan(1);
  if (args.size() > 1 && args[0].kind == ckList && args.back().kind == ckMap) args = args.first(args.size() - 1);
  return ex.call("def", {name, fnStar(ex, form, nullptr, args)});
}

// (letfn [(name [params*] body*)...] body*): the functions see each other.
CljVal expandLetfn(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  if (args.empty() || args[0].kind != ckVector) {
    Expansion::failAt(args.empty() ? form : args[0], "letfn requires a vector for its binding");
  }
  FormList bindings;
  for (const CljVal& letfnBinding : args[0].items()) {
    if (letfnBinding.kind != ckList || letfnBinding.items().empty() || letfnBinding.items()[0].kind != ckSymbol) {
      Expansion::failAt(letfnBinding, "Invalid letfn binding " + printedForm(letfnBinding) + ", expected (name [params*] exprs*)");
    }
    const CljVal& name = letfnBinding.items()[0];
    bindings.add(name, fnStar(ex.at(letfnBinding), letfnBinding, &name, argsOf(letfnBinding)));
  }
  return ex.call("letfn*", bindings.vector(ex), args.subspan(1));
}

CljVal expandDeclare(const CljVal& form, const Expansion& ex) {
  FormList defs;
  defs.add(ex.symbol("do"));
  for (const CljVal& name : argsOf(form)) {
    if (name.kind != ckSymbol) Expansion::failAt(name, "First argument to def must be a Symbol");
    defs.add(ex.at(name).call("def", {name}));
  }
  return defs.list(ex);
}

constexpr Macro macros[] = {
    {"fn", expandFn},          {"defn", expandDefn},       {"defn-", expandDefn},
    {"letfn", expandLetfn, 1}, {"declare", expandDeclare},
};

}  // namespace

std::span<const Macro> definitionMacros() { return macros; }

}  // namespace pellux::macros
