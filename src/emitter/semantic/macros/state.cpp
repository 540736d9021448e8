// delay, the binding of dynamic vars, and the forms over it and over what
// a program opens: with-out-str, with-in-str and with-open. (Atoms, volatiles and the
// rest of state are functions.)
#include "emitter/semantic/macros/families.hpp"

namespace pellux::macros {

namespace {

// (delay body*) runs its body once, when first forced.
CljVal expandDelay(const CljVal& form, const Expansion& ex) {
  FormList arity;
  arity.add(ex.vector({})).add(argsOf(form));
  return ex.call("new", {ex.symbol("clojure.lang.Delay"), ex.call("fn*", {arity.list(ex)})});
}

// (binding [var value ...] body*): every value first, then each var takes
// its own, and the body runs; on the way out, by a value or an exception,
// each var has the value it had before again. On the program's one thread
// that is Clojure's thread binding:
//   (let* [new1 value1 ... old1 var1 ...]
//     (set! var1 new1) ...
//     (try body* (finally (set! var1 old1) ...)))
CljVal expandBinding(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  checkBindingVector(form, args, "binding");
  const auto pairs = args[0].items();
  FormList locals;
  FormList enter;
  FormList leave;
  std::vector<CljVal> saved;
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    if (pairs[i].kind != ckSymbol) Expansion::failAt(pairs[i], "binding requires a symbol for each var");
    const CljVal value = ex.gensym("binding");
    locals.add(value, pairs[i + 1]);
    enter.add(ex.call("set!", {pairs[i], value}));
    saved.push_back(ex.gensym("outer"));
  }
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    locals.add(saved[i / 2], pairs[i]);
    leave.add(ex.call("set!", {pairs[i], saved[i / 2]}));
  }
  FormList body;
  body.add(ex.symbol("try")).add(args.subspan(1)).add(ex.call("finally", leave.items()));
  return ex.call("let*", locals.vector(ex), enter.add(body.list(ex)).items());
}

// (with-out-str body*): what the body prints, as a string.
CljVal expandWithOutStr(const CljVal& form, const Expansion& ex) {
  const CljVal writer = ex.gensym("s");
  FormList body;
  body.add(ex.vector({ex.symbol("clojure.core/*out*"), writer})).add(argsOf(form));
  body.add(ex.call("clojure.core/str", {writer}));
  return ex.call("let*", {ex.vector({writer, ex.call("new", {ex.symbol("java.io.StringWriter")})}),
                          ex.call("clojure.core/binding", body.items())});
}

// (with-in-str s body*): the body reads *in* from the string.
CljVal expandWithInStr(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  const CljVal reader = ex.gensym("s");
  const CljVal opened = ex.call("new", {ex.symbol("clojure.lang.LineNumberingPushbackReader"),
                                        ex.call("new", {ex.symbol("java.io.StringReader"), args[0]})});
  FormList body;
  body.add(ex.vector({ex.symbol("clojure.core/*in*"), reader})).add(args.subspan(1));
  return ex.call("clojure.core/with-open", {ex.vector({reader, opened}), ex.call("clojure.core/binding", body.items())});
}

// (with-open [name init ...] body*): each init bound in turn, and closed
// when the forms after it end, by a value or an exception, the last opened
// first.
CljVal expandWithOpen(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  if (args.empty() || args[0].kind != ckVector) {
    Expansion::failAt(args.empty() ? form : args[0], "with-open requires a vector for its binding");
  }
  const auto pairs = args[0].items();
  if (pairs.size() % 2 != 0) {
    Expansion::failAt(args[0], "with-open requires an even number of forms in binding vector");
  }
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    if (pairs[i].kind != ckSymbol) ex.fail("with-open only allows Symbols in bindings");
  }
  const auto body = args.subspan(1);
  if (pairs.empty()) return ex.call("do", body);
  // Built from the innermost binding outwards, so that deep vectors cost
  // no recursion.
  CljVal inner;
  for (std::size_t i = pairs.size(); i > 0; i -= 2) {
    const CljVal& name = pairs[i - 2];
    FormList tryForm;
    tryForm.add(ex.symbol("try"));
    if (i == pairs.size()) {
      tryForm.add(body);
    } else {
      tryForm.add(inner);
    }
    tryForm.add(ex.call("finally", {ex.call(".", {name, ex.symbol("close")})}));
    inner = ex.call("let*", {ex.vector({name, pairs[i - 1]}), tryForm.list(ex)});
  }
  return inner;
}

constexpr Macro macros[] = {
    {"delay", expandDelay},
    {"binding", expandBinding, 1},
    {"with-out-str", expandWithOutStr},
    {"with-in-str", expandWithInStr, 1},
    {"with-open", expandWithOpen, 1},
};

}  // namespace

std::span<const Macro> stateMacros() { return macros; }

}  // namespace pellux::macros
