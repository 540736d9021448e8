// The threading macros: -> ->> as-> some-> some->> cond-> cond->> doto ..
//
// Each step is built where the step is written, so that an error in the
// call it becomes points at it.
#include "emitter/semantic/macros/families.hpp"

namespace pellux::macros {

namespace {

enum class Place { first, last };

// `step` with `value` threaded in: (f a) becomes (f value a) or (f a value),
// and a bare f becomes (f value).
CljVal threadInto(const Expansion& ex, const CljVal& step, const CljVal& value, Place place) {
  const Expansion here = ex.at(step);
  if (step.kind != ckList || step.items().empty()) return here.list({step, value});
  const auto items = step.items();
  FormList call;
  call.add(items[0]);
  if (place == Place::first) call.add(value).add(items.subspan(1));
  if (place == Place::last) call.add(items.subspan(1)).add(value);
  return call.list(here);
}

CljVal thread(const CljVal& form, const Expansion& ex, Place place) {
  const auto args = argsOf(form);
  CljVal value = args[0];
  for (const CljVal& step : args.subspan(1)) value = threadInto(ex, step, value, place);
  return value;
}

CljVal expandThreadFirst(const CljVal& form, const Expansion& ex) { return thread(form, ex, Place::first); }

CljVal expandThreadLast(const CljVal& form, const Expansion& ex) { return thread(form, ex, Place::last); }

// (as-> expr name step...) binds name to each step's value in turn.
CljVal expandAsThread(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  const CljVal& name = args[1];
  const auto steps = args.subspan(2);
  FormList bindings;
  bindings.add(name, args[0]);
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) bindings.add(name, steps[i]);
  return ex.call("clojure.core/let", {bindings.vector(ex), steps.empty() ? name : steps.back()});
}

// Each step runs on the value before it unless that is nil (some->), or
// when its test holds (cond->): the value lives in one local rebound by
// each step but the last, whose value is the whole form's.
CljVal stepsThrough(const Expansion& ex, const CljVal& start, std::span<const CljVal> tests,
                    std::span<const CljVal> steps, Place place) {
  const CljVal value = ex.gensym("G");
  auto guarded = [&](std::size_t i) {
    const CljVal next = threadInto(ex, steps[i], value, place);
    const Expansion here = ex.at(steps[i]);
    if (tests.empty()) return here.call("if", {here.call("clojure.core/nil?", {value}), cljNil(), next});
    return here.call("if", {tests[i], next, value});
  };
  FormList bindings;
  bindings.add(value, start);
  if (steps.empty()) return ex.call("let*", {bindings.vector(ex), value});
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) bindings.add(value, guarded(i));
  return ex.call("let*", {bindings.vector(ex), guarded(steps.size() - 1)});
}

CljVal someThread(const CljVal& form, const Expansion& ex, Place place) {
  const auto args = argsOf(form);
  return stepsThrough(ex, args[0], {}, args.subspan(1), place);
}

CljVal expandSomeFirst(const CljVal& form, const Expansion& ex) { return someThread(form, ex, Place::first); }

CljVal expandSomeLast(const CljVal& form, const Expansion& ex) { return someThread(form, ex, Place::last); }

CljVal condThread(const CljVal& form, const Expansion& ex, Place place) {
  const auto args = argsOf(form);
  const auto clauses = args.subspan(1);
  // Clojure asserts this, with the assertion's own message.
  if (clauses.size() % 2 != 0) ex.fail("Assert failed: (even? (count clauses))");
  FormList tests;
  FormList steps;
  for (std::size_t i = 0; i < clauses.size(); i += 2) {
    tests.add(clauses[i]);
    steps.add(clauses[i + 1]);
  }
  if (steps.empty()) return args[0];
  return stepsThrough(ex, args[0], tests.items(), steps.items(), place);
}

CljVal expandCondFirst(const CljVal& form, const Expansion& ex) { return condThread(form, ex, Place::first); }

CljVal expandCondLast(const CljVal& form, const Expansion& ex) { return condThread(form, ex, Place::last); }

// (doto x (f a) g) calls each step on x and is x.
CljVal expandDoto(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  const CljVal value = ex.gensym("G");
  FormList body;
  body.add(ex.symbol("let*")).add(ex.vector({value, args[0]}));
  for (const CljVal& step : args.subspan(1)) body.add(threadInto(ex, step, value, Place::first));
  body.add(value);
  return body.list(ex);
}

// (.. x (a b) c) is (. (. x a b) c).
CljVal expandDots(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  CljVal value = args[0];
  for (const CljVal& step : args.subspan(1)) {
    const Expansion here = ex.at(step);
    FormList call;
    call.add(here.symbol(".")).add(value);
    if (step.kind == ckList) {
      call.add(step.items());
    } else {
      call.add(step);
    }
    value = call.list(here);
  }
  return value;
}

constexpr Macro macros[] = {
    {"->", expandThreadFirst, 1},   {"->>", expandThreadLast, 1},   {"as->", expandAsThread, 2},
    {"some->", expandSomeFirst, 1}, {"some->>", expandSomeLast, 1}, {"cond->", expandCondFirst, 1},
    {"cond->>", expandCondLast, 1}, {"doto", expandDoto, 1},        {"..", expandDots, 2},
};

}  // namespace

std::span<const Macro> threadingMacros() { return macros; }

}  // namespace pellux::macros
