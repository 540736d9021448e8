// Functions: fn*, letfn*, and the procedures of a function defined once at
// the top level.
//
// A function value is a nested procedure over the array of its arguments
// that picks the arity by their count, made by a procedure of its own that
// takes the locals the function uses as parameters of the same names. Each
// value so captures the locals as they are when it is made, as Clojure's
// closures do, even inside a loop whose variables change afterwards.
#include <algorithm>

#include "emitter/semantic/nim_literals.hpp"
#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"

namespace pellux::semantic {

bool FnShape::takes(std::size_t count) const {
  if (variadic >= 0 && count >= static_cast<std::size_t>(variadic)) return true;
  return std::find(fixed.begin(), fixed.end(), static_cast<int>(count)) != fixed.end();
}

std::uint64_t FnShape::fixedMask() const {
  std::uint64_t mask = 0;
  for (const int count : fixed) mask |= std::uint64_t{1} << count;
  return mask;
}

namespace {

struct Arity {
  std::span<const CljVal> params;  // the fixed ones
  const CljVal* rest = nullptr;    // the parameter after &
  std::span<const CljVal> body;
};

// The expander leaves only checked parameter vectors: symbols, with at
// most one after an `&`.
Arity arityOf(const CljVal& arity) {
  const auto items = arity.items();
  const auto params = items[0].items();
  Arity result{params, nullptr, items.subspan(1)};
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].symName() != "&") continue;
    result.params = params.first(i);
    if (i + 1 < params.size()) result.rest = &params[i + 1];
    break;
  }
  return result;
}

FnShape shapeOf(std::span<const CljVal> arities) {
  FnShape shape;
  for (const CljVal& each : arities) {
    const Arity arity = arityOf(each);
    if (arity.rest != nullptr) {
      shape.variadic = static_cast<int>(arity.params.size());
    } else {
      shape.fixed.push_back(static_cast<int>(arity.params.size()));
    }
  }
  return shape;
}

// The Nim expression of a function value named `name` over `procIdent`.
std::string fnValueText(const FnShape& shape, std::string_view name, std::string_view procIdent) {
  std::string value;
  if (shape.variadic < 0 && shape.fixed.size() == 1) {
    value = "rtFn(";
    appendNimString(value, name);
    value += ", " + std::to_string(shape.fixed[0]) + ", " + std::string(procIdent) + ")";
    return value;
  }
  value = "rtFnArities(";
  appendNimString(value, name);
  value += ", " + std::to_string(shape.fixedMask()) + "'u64, " + std::to_string(shape.variadic) + ", " +
           std::string(procIdent) + ")";
  return value;
}

}  // namespace

std::span<const CljVal> Translation::aritiesOf(const CljVal& fnForm) const {
  auto items = fnForm.items().subspan(1);
  if (!items.empty() && items[0].kind == ckSymbol) items = items.subspan(1);
  return items;
}

std::vector<std::string> Translation::capturedLocals(std::span<const CljVal> forms) {
  std::vector<std::string> captured;
  std::vector<std::uint32_t> seen;
  std::vector<const CljVal*> pending;
  for (const CljVal& form : forms) pending.push_back(&form);
  while (!pending.empty()) {
    const CljVal& form = *pending.back();
    pending.pop_back();
    if (form.kind == ckSymbol) {
      const std::uint32_t local = symbols[symbolFor(form.symName())].local;
      if (local != none && std::find(seen.begin(), seen.end(), local) == seen.end()) {
        seen.push_back(local);
        captured.push_back(localStack[local].ident);
      }
      continue;
    }
    if (form.kind == ckMap) {
      for (const CljPair& pair : form.pairs()) {
        pending.push_back(&pair.key);
        pending.push_back(&pair.value);
      }
      continue;
    }
    if (form.kind != ckList && form.kind != ckVector && form.kind != ckSet) continue;
    if (form.kind == ckList && headName(form) == "quote") continue;
    const auto items = form.items();
    for (std::size_t i = items.size(); i-- > 0;) pending.push_back(&items[i]);
  }
  return captured;
}

// The procedure's parameters come from the array; a function whose body
// recurs to its head holds them in variables that recur assigns.
std::string Translation::emitFnProc(const CljVal& fnForm, const std::string& procIdent, std::string_view name) {
  const auto arities = aritiesOf(fnForm);
  const FnShape shape = shapeOf(arities);
  line({"proc ", procIdent, "(args: openArray[RtVal]): RtVal ="});
  ++indent;
  const bool dispatch = arities.size() > 1;
  if (dispatch) line("case args.len");
  // The variadic arity, wherever it is written, is the case's last branch.
  std::vector<const CljVal*> ordered;
  for (const CljVal& each : arities) {
    if (arityOf(each).rest == nullptr) ordered.push_back(&each);
  }
  for (const CljVal& each : arities) {
    if (arityOf(each).rest != nullptr) ordered.push_back(&each);
  }
  for (const CljVal* each : ordered) {
    const Arity arity = arityOf(*each);
    if (dispatch) {
      if (arity.rest != nullptr) {
        line("else:");
      } else {
        line({"of ", std::to_string(arity.params.size()), ":"});
      }
      ++indent;
    }
    const std::size_t outerLocals = localStack.size();
    const bool recurs = hasOwnRecur(arity.body);
    RecurTarget target;
    auto bindParam = [&](const CljVal& param, const std::string& init) {
      std::string ident = localName(param.symName());
      line({recurs ? "var " : "let ", ident, " = ", init});
      target.locals.push_back(ident);
      bindLocal(param.symName(), std::move(ident));
    };
    for (std::size_t i = 0; i < arity.params.size(); ++i) bindParam(arity.params[i], "args[" + std::to_string(i) + "]");
    if (arity.rest != nullptr) bindParam(*arity.rest, "rtArgsRest(args, " + std::to_string(arity.params.size()) + ")");
    if (recurs) {
      emitLoopBody(arity.body, assignTo("result"), target);
    } else {
      emitBody(arity.body, assignTo("result"));
    }
    unbindLocals(outerLocals);
    if (dispatch) --indent;
  }
  // rtCall refuses other counts before the procedure runs.
  if (dispatch && shape.variadic < 0) line({"else: rtArityError(args.len, ", nimString(name), ", 0)"});
  --indent;
  return fnValueText(shape, name, procIdent);
}

namespace {

// The name a function is known by in messages.
std::string fnNameOf(const Translation& t, const CljVal& fnForm) {
  const auto items = fnForm.items();
  const bool named = items.size() > 1 && items[1].kind == ckSymbol;
  return t.qualified(named ? items[1].symName() : std::string_view("fn"));
}

}  // namespace

// (fn* name? arities...): the value comes from a procedure that makes it,
// taking what the function captures.
void emitFnNamed(Translation& t, const CljVal& form, Dest dest, const std::string& name) {
  const auto items = form.items();
  const CljVal* self = items.size() > 1 && items[1].kind == ckSymbol ? &items[1] : nullptr;
  const std::vector<std::string> captured = t.capturedLocals(t.aritiesOf(form));
  const std::string maker = t.localName(self != nullptr ? std::string(self->symName()) + "-make" : "fn-make");
  std::string params;
  std::string arguments;
  for (const std::string& ident : captured) {
    if (!params.empty()) params += ", ";
    if (!arguments.empty()) arguments += ", ";
    params += ident + ": RtVal";
    arguments += ident;
  }
  t.line({"proc ", maker, "(", params, "): RtVal ="});
  ++t.indent;
  const std::size_t outerLocals = t.localStack.size();
  std::string selfIdent;
  if (self != nullptr) {
    selfIdent = t.localName(self->symName());
    t.line({"var ", selfIdent, ": RtVal"});
    t.bindLocal(self->symName(), selfIdent);
  }
  const std::string procIdent = t.localName(self != nullptr ? self->symName() : std::string_view("fn"));
  const std::string value = t.emitFnProc(form, procIdent, name);
  if (self != nullptr) {
    t.line({selfIdent, " = ", value});
    t.line({"result = ", selfIdent});
  } else {
    t.line({"result = ", value});
  }
  t.unbindLocals(outerLocals);
  --t.indent;
  t.giveText(dest, maker + "(" + arguments + ")");
}

namespace {

void emitFn(Translation& t, const CljVal& form, Dest dest) { emitFnNamed(t, form, std::move(dest), fnNameOf(t, form)); }

// (letfn* [name (fn* name ...) ...] body*): the functions are made together
// by one procedure, in variables that each of them sees.
void emitLetfn(Translation& t, const CljVal& form, Dest dest) {
  const auto items = form.items();
  const auto bindings = items[1].items();
  dest = t.assignable(std::move(dest));
  t.line("block:");
  ++t.indent;
  const std::size_t outerLocals = t.localStack.size();
  std::vector<const CljVal*> fns;
  for (std::size_t i = 0; i + 1 < bindings.size(); i += 2) {
    if (headName(bindings[i + 1]) != "fn*") fail(bindings[i + 1], "letfn* binds functions only");
    fns.push_back(&bindings[i + 1]);
  }
  std::vector<CljVal> bodies;
  for (const CljVal* fn : fns) {
    const auto arities = t.aritiesOf(*fn);
    bodies.insert(bodies.end(), arities.begin(), arities.end());
  }
  const std::vector<std::string> captured = t.capturedLocals(bodies);
  std::vector<std::string> idents;
  for (std::size_t i = 0; i + 1 < bindings.size(); i += 2) {
    idents.push_back(t.localName(bindings[i].symName()));
    t.bindLocal(bindings[i].symName(), idents.back());
  }
  std::string params;
  std::string arguments;
  for (const std::string& ident : captured) {
    if (!params.empty()) params += ", ";
    if (!arguments.empty()) arguments += ", ";
    params += ident + ": RtVal";
    arguments += ident;
  }
  const std::string maker = t.localName("letfn-make");
  t.line({"proc ", maker, "(", params, "): array[", std::to_string(idents.size()), ", RtVal] ="});
  ++t.indent;
  for (const std::string& ident : idents) t.line({"var ", ident, ": RtVal"});
  std::string all;
  for (std::size_t k = 0; k < fns.size(); ++k) {
    const std::string procIdent = t.localName(bindings[2 * k].symName());
    const std::string value = t.emitFnProc(*fns[k], procIdent, t.qualified(bindings[2 * k].symName()));
    t.line({idents[k], " = ", value});
    if (!all.empty()) all += ", ";
    all += idents[k];
  }
  t.line({"result = [", all, "]"});
  --t.indent;
  const std::string made = t.localName("letfn");
  t.line({"let ", made, " = ", maker, "(", arguments, ")"});
  for (std::size_t k = 0; k < idents.size(); ++k) t.line({"let ", idents[k], " = ", made, "[", std::to_string(k), "]"});
  const auto body = items.subspan(2);
  t.emitBody(body, dest);
  --t.indent;
  t.unbindLocals(outerLocals);
}

constexpr SpecialForm forms[] = {
    {.name = "fn*", .statements = emitFn},
    {.name = "letfn*", .statements = emitLetfn},
};

}  // namespace

constinit const std::span<const SpecialForm> fnForms = forms;

// (def name (fn* ...)) of a name defined once: a procedure per arity, at
// the module's top, named after the var (overloaded by count; the variadic
// one has a name of its own), called directly where the count is known.
void emitStaticFn(Translation& t, const CljVal& form, std::uint32_t index) {
  Translation::Global& global = t.survey.globals[index];
  const CljVal& fnForm = form.items()[2];
  const auto arities = t.aritiesOf(fnForm);
  global.shape = shapeOf(arities);
  if (global.shape.variadic >= 0) global.shape.variadicIdent = t.names.global(global.clojureName + "-more");
  global.shape.name = t.qualified(global.clojureName);
  t.out = &t.definitions;
  t.indent = 0;
  t.comment(form);
  const auto fnItems = fnForm.items();
  const CljVal* self = fnItems.size() > 1 && fnItems[1].kind == ckSymbol ? &fnItems[1] : nullptr;
  for (const CljVal& each : arities) {
    const Arity arity = arityOf(each);
    const std::size_t outerLocals = t.localStack.size();
    // Inside, the function's own name is its value.
    if (self != nullptr) t.bindLocal(self->symName(), t.valueIdentOf(index));
    const bool recurs = t.hasOwnRecur(arity.body);
    RecurTarget target;
    std::string signature = "(";
    std::vector<std::string> idents;
    auto addParam = [&](const CljVal& param) {
      std::string ident = t.localName(param.symName());
      if (signature.size() > 1) signature += ", ";
      signature += ident + ": RtVal";
      idents.push_back(ident);
      target.locals.push_back(ident);
      t.bindLocal(param.symName(), std::move(ident));
    };
    for (const CljVal& param : arity.params) addParam(param);
    if (arity.rest != nullptr) addParam(*arity.rest);
    signature += "): RtVal";
    const std::string& ident = arity.rest != nullptr ? global.shape.variadicIdent : global.ident;
    t.forwardDecls += "proc " + ident + signature + "\n";
    t.indent = 0;
    t.line({"proc ", ident, signature, " ="});
    t.indent = 1;
    if (recurs) {
      for (const std::string& param : idents) t.line({"var ", param, " = ", param});
      t.emitLoopBody(arity.body, assignTo("result"), target);
    } else {
      t.emitBody(arity.body, assignTo("result"));
    }
    t.unbindLocals(outerLocals);
    t.names.newProcedure();
  }
}

}  // namespace pellux::semantic
