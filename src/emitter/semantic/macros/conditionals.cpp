// The conditionals: if-not when when-not if-let when-let if-some when-some
// when-first cond condp case and or comment.
//
// Chains (cond, condp, and, or) are built from their last clause back in
// one pass, so a long chain costs its length and not its square.
#include <string>
#include <unordered_set>

#include "emitter/semantic/macros/families.hpp"

namespace pellux::macros {

namespace {

CljVal doBody(const Expansion& ex, std::span<const CljVal> body) { return ex.call("do", body); }

CljVal expandIfNot(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  const CljVal otherwise = args.size() == 3 ? args[2] : cljNil();
  return ex.call("if", {ex.call("clojure.core/not", {args[0]}), args[1], otherwise});
}

CljVal expandWhen(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  return ex.call("if", {args[0], doBody(ex, args.subspan(1))});
}

CljVal expandWhenNot(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  return ex.call("if", {args[0], cljNil(), doBody(ex, args.subspan(1))});
}

// The one pattern and its init of if-let and its kin.
void checkOneBinding(const CljVal& form, std::string_view what) {
  const auto args = argsOf(form);
  if (args[0].kind != ckVector) Expansion::failAt(args[0], std::string(what) + " requires a vector for its binding");
  if (args[0].items().size() != 2) {
    Expansion::failAt(args[0], std::string(what) + " requires exactly 2 forms in binding vector");
  }
}

// (let* [temp init] (if test-of-temp (let [pattern temp] then) otherwise)),
// where `test` wraps temp as the form needs (`nil?` swaps the branches).
CljVal bindIf(const Expansion& ex, const CljVal& binding, bool nilTest, const CljVal& then, const CljVal& otherwise,
              bool seqOfInit = false) {
  const auto pair = binding.items();
  const CljVal temp = ex.gensym("temp");
  const CljVal init = seqOfInit ? ex.call("clojure.core/seq", {pair[1]}) : pair[1];
  const CljVal value = seqOfInit ? ex.call("clojure.core/first", {temp}) : temp;
  const CljVal bound = ex.call("clojure.core/let", {ex.vector({pair[0], value}), then});
  const CljVal test = nilTest ? ex.call("clojure.core/nil?", {temp}) : temp;
  const CljVal branches = nilTest ? ex.call("if", {test, otherwise, bound}) : ex.call("if", {test, bound, otherwise});
  return ex.call("let*", {ex.vector({temp, init}), branches});
}

CljVal expandIfLet(const CljVal& form, const Expansion& ex) {
  checkOneBinding(form, "if-let");
  const auto args = argsOf(form);
  return bindIf(ex, args[0], false, args[1], args.size() == 3 ? args[2] : cljNil());
}

CljVal expandWhenLet(const CljVal& form, const Expansion& ex) {
  checkOneBinding(form, "when-let");
  const auto args = argsOf(form);
  return bindIf(ex, args[0], false, doBody(ex, args.subspan(1)), cljNil());
}

CljVal expandIfSome(const CljVal& form, const Expansion& ex) {
  checkOneBinding(form, "if-some");
  const auto args = argsOf(form);
  return bindIf(ex, args[0], true, args[1], args.size() == 3 ? args[2] : cljNil());
}

CljVal expandWhenSome(const CljVal& form, const Expansion& ex) {
  checkOneBinding(form, "when-some");
  const auto args = argsOf(form);
  return bindIf(ex, args[0], true, doBody(ex, args.subspan(1)), cljNil());
}

CljVal expandWhenFirst(const CljVal& form, const Expansion& ex) {
  checkOneBinding(form, "when-first");
  const auto args = argsOf(form);
  return bindIf(ex, args[0], false, doBody(ex, args.subspan(1)), cljNil(), true);
}

CljVal expandCond(const CljVal& form, const Expansion& ex) {
  const auto clauses = argsOf(form);
  if (clauses.size() % 2 != 0) ex.fail("cond requires an even number of forms");
  CljVal chain = cljNil();
  for (std::size_t i = clauses.size(); i >= 2; i -= 2) {
    chain = ex.at(clauses[i - 2]).call("if", {clauses[i - 2], clauses[i - 1], chain});
  }
  return chain;
}

// (throw (new IllegalArgumentException (str "No matching clause: " value)))
CljVal noMatchingClause(const Expansion& ex, const CljVal& value) {
  const CljVal message = ex.call("clojure.core/str", {ex.string("No matching clause: "), value});
  return ex.call("throw", {ex.call("new", {ex.symbol("IllegalArgumentException"), message})});
}

// (condp pred expr test result ... default?): a test followed by :>> gives
// its result function the predicate's value.
CljVal expandCondp(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  const CljVal pred = ex.gensym("pred");
  const CljVal expr = ex.gensym("expr");
  const auto clauses = args.subspan(2);
  std::vector<std::size_t> starts;  // where each clause of two or three forms starts
  std::size_t i = 0;
  while (clauses.size() - i >= 2) {
    starts.push_back(i);
    i += clauses.size() - i >= 3 && isKeyword(clauses[i + 1], ">>") ? 3 : 2;
  }
  CljVal chain = i < clauses.size() ? clauses[i] : noMatchingClause(ex, expr);
  for (std::size_t k = starts.size(); k-- > 0;) {
    const CljVal& test = clauses[starts[k]];
    const Expansion here = ex.at(test);
    const CljVal matched = here.list({pred, test, expr});
    if (isKeyword(clauses[starts[k] + 1], ">>") && starts[k] + 2 < clauses.size()) {
      const CljVal value = here.gensym("p");
      const CljVal result = here.list({clauses[starts[k] + 2], value});
      chain = here.call("let*", {here.vector({value, matched}), here.call("if", {value, result, chain})});
    } else {
      chain = here.call("if", {matched, clauses[starts[k] + 1], chain});
    }
  }
  return ex.call("let*", {ex.vector({pred, args[0], expr, args[1]}), chain});
}

// (case* value default [constants] result ...): each clause's constants are
// a vector, a list of alternatives in the source giving several.
CljVal expandCase(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  const CljVal value = ex.gensym("G");
  const auto clauses = args.subspan(1);
  const bool hasDefault = clauses.size() % 2 == 1;
  FormList caseStar;
  caseStar.add(ex.symbol("case*")).add(value);
  caseStar.add(hasDefault ? clauses.back() : noMatchingClause(ex, value));
  std::unordered_set<std::string> seen;
  auto addConstant = [&seen](const CljVal& constant, FormList& constants) {
    if (!seen.insert(std::string(kindName(constant.kind)) + printedForm(constant)).second) {
      Expansion::failAt(constant, "Duplicate case test constant: " + printedForm(constant));
    }
    constants.add(constant);
  };
  for (std::size_t i = 0; i + 1 < clauses.size(); i += 2) {
    const CljVal& test = clauses[i];
    FormList constants;
    if (test.kind == ckList) {
      for (const CljVal& alternative : test.items()) addConstant(alternative, constants);
    } else {
      addConstant(test, constants);
    }
    caseStar.add(atOffset(constants.vector(ex), test.offset)).add(clauses[i + 1]);
  }
  return ex.call("let*", {ex.vector({value, args[0]}), caseStar.list(ex)});
}

// (and a b c) is (let* [and__1 a] (if and__1 (let* [and__2 b] ...) and__1)),
// (or a b c) the same with the branches swapped.
CljVal andOr(const CljVal& form, const Expansion& ex, bool isAnd) {
  const auto operands = argsOf(form);
  if (operands.empty()) return isAnd ? cljBool(true) : cljNil();
  CljVal chain = operands.back();
  for (std::size_t i = operands.size() - 1; i-- > 0;) {
    const Expansion here = ex.at(operands[i]);
    const CljVal value = here.gensym(isAnd ? "and" : "or");
    const CljVal branches = isAnd ? here.call("if", {value, chain, value}) : here.call("if", {value, value, chain});
    chain = here.call("let*", {here.vector({value, operands[i]}), branches});
  }
  return chain;
}

CljVal expandAnd(const CljVal& form, const Expansion& ex) { return andOr(form, ex, true); }

CljVal expandOr(const CljVal& form, const Expansion& ex) { return andOr(form, ex, false); }

CljVal expandComment(const CljVal&, const Expansion&) { return cljNil(); }

constexpr Macro macros[] = {
    {"if-not", expandIfNot, 2, 3},
    {"when", expandWhen, 1},
    {"when-not", expandWhenNot, 1},
    {"if-let", expandIfLet, 2, 3},
    {"when-let", expandWhenLet, 1},
    {"if-some", expandIfSome, 2, 3},
    {"when-some", expandWhenSome, 1},
    {"when-first", expandWhenFirst, 1},
    {"cond", expandCond},
    {"condp", expandCondp, 2},
    {"case", expandCase, 1},
    {"and", expandAnd},
    {"or", expandOr},
    {"comment", expandComment},
};

}  // namespace

std::span<const Macro> conditionalMacros() { return macros; }

}  // namespace pellux::macros
