// The forms that bind locals: let, and fn with its parameters.
#include "emitter/semantic/nim_literals.hpp"
#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"
#include "text/number_text.hpp"

namespace pellux::semantic {

namespace {

void emitLet(Translation& t, const CljVal& form, Dest dest) {
  const auto items = form.items();
  if (items.size() < 2) fail(form, "let requires bindings and body");
  if (items[1].kind != ckVector) fail(items[1], "let bindings must be a vector");
  const auto bindings = items[1].items();
  if (bindings.size() % 2 != 0) fail(items[1], "let bindings must have even number of elements");
  dest = t.assignable(std::move(dest));
  t.line("block:");
  ++t.indent;
  const std::size_t before = t.out->size();
  const std::size_t outerLocals = t.localStack.size();
  for (std::size_t i = 0; i < bindings.size(); i += 2) {
    const CljVal& name = bindings[i];
    if (name.kind != ckSymbol) fail(name, "let binding name must be a symbol");
    std::string ident = t.localName(name.symName());
    // A local takes its init's primitive type, as Clojure's compiler gives it.
    const StaticType type = t.staticType(bindings[i + 1]);
    t.emitTo(bindings[i + 1], declareAs(ident));
    t.bindLocal(name.symName(), std::move(ident), type);
  }
  t.emitBody(items.subspan(2), dest);
  if (t.out->size() == before) t.line("discard");
  --t.indent;
  t.unbindLocals(outerLocals);
}

// The type of its last form, with the locals bound to their inits' types.
StaticType typeOfLet(Translation& t, const CljVal& form) {
  const auto items = form.items();
  if (items.size() < 3 || items[1].kind != ckVector || items[1].items().size() % 2 != 0) return StaticType::object;
  const auto bindings = items[1].items();
  for (std::size_t i = 0; i < bindings.size(); i += 2) {
    if (bindings[i].kind != ckSymbol) return StaticType::object;
  }
  const std::size_t outerLocals = t.localStack.size();
  for (std::size_t i = 0; i < bindings.size(); i += 2) {
    t.bindLocal(bindings[i].symName(), std::string(), t.staticType(bindings[i + 1]));
  }
  const StaticType type = t.staticType(items.back());
  t.unbindLocals(outerLocals);
  return type;
}

void emitFn(Translation& t, const CljVal& form, Dest dest) {
  std::span<const CljVal> rest = form.items().subspan(1);
  std::string_view name;
  if (!rest.empty() && rest[0].kind == ckSymbol) {
    name = rest[0].symName();
    rest = rest.subspan(1);
  }
  if (rest.empty()) fail(form, "fn requires params and body");
  checkOneArity(rest, "fn");
  t.emitFnValue(dest, rest, name, !name.empty());
}

constexpr SpecialForm forms[] = {
    {.name = "let", .statements = emitLet, .type = typeOfLet},
    {.name = "fn", .statements = emitFn},
    // What #(...) reads as; fn is the macro over it.
    {.name = "fn*", .statements = emitFn},
};

}  // namespace

constinit const std::span<const SpecialForm> bindingForms = forms;

// A nested procedure taking the arguments as one array, then the value made
// from it. With `bindSelf`, the function's own name is a local holding the
// value inside its body.
void Translation::emitFnValue(const Dest& dest, std::span<const CljVal> rest, std::string_view fnName, bool bindSelf) {
  const auto params = rest[0].items();
  std::string selfIdent;
  if (bindSelf) {
    selfIdent = localName(fnName);
    line({"var ", selfIdent, ": RtVal"});
  }
  const std::string procIdent = localName(fnName.empty() ? std::string_view("fn") : fnName);
  line({"proc ", procIdent, "(args: openArray[RtVal]): RtVal ="});
  ++indent;
  const std::size_t outerLocals = localStack.size();
  if (bindSelf) bindLocal(fnName, selfIdent);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const CljVal& param = params[i];
    std::string ident = paramName(param);
    startLine();
    *out += "let ";
    *out += ident;
    *out += " = args[";
    appendIntText(*out, static_cast<std::int64_t>(i));
    *out += "]\n";
    bindLocal(param.symName(), std::move(ident));
  }
  emitBody(rest.subspan(1), assignTo("result"));
  --indent;
  unbindLocals(outerLocals);

  std::string value = "rtFn(";
  appendNimString(value, "user/" + std::string(fnName.empty() ? std::string_view("fn") : fnName));
  value += ", " + std::to_string(params.size()) + ", " + procIdent + ")";
  if (bindSelf) {
    line(selfIdent + " = " + value);
    value = selfIdent;
  }
  if (dest.kind == DestKind::discard) return;
  startDestLine(dest);
  *out += value;
  *out += '\n';
}

}  // namespace pellux::semantic
