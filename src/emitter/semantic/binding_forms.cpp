// The forms that bind locals: let*, and loop* with the recur that goes back
// to its head (or to a function's).
//
// A loop is a labelled block around `while true`: its locals are Nim
// variables, recur gives them their new values (all computed before any is
// assigned) and continues, and a value in tail position leaves the block.
#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"
#include "text/number_text.hpp"

namespace pellux::semantic {

namespace {

// An and or or, and those in its last operand, as one flat block: each
// operand's value goes to the destination, and one that decides the whole
// leaves the block, so a chain of any length costs no depth.
void emitAndOr(Translation& t, const CljVal& form, Dest dest) {
  if (dest.kind == DestKind::discard) dest = declareAs(t.localName("tmp"));
  dest = t.assignable(std::move(dest));
  Dest step = dest;
  step.tail = nullptr;
  step.inTry = false;
  const std::string label = t.localName("chain");
  t.line({"block ", label, ":"});
  ++t.indent;
  const CljVal* node = &form;
  bool isAnd = false;
  const CljVal* x = nullptr;
  const CljVal* y = nullptr;
  while (isAndOr(*node, isAnd, x, y)) {
    t.emitTo(*x, step);
    t.line({isAnd ? "if not rtTruthy(" : "if rtTruthy(", dest.ident, "): break ", label});
    node = y;
  }
  t.emitTo(*node, dest);
  --t.indent;
  t.endValue(dest);
}

void emitLet(Translation& t, const CljVal& form, Dest dest) {
  bool isAnd = false;
  const CljVal* x = nullptr;
  const CljVal* y = nullptr;
  if (isAndOr(form, isAnd, x, y)) return emitAndOr(t, form, std::move(dest));
  const auto items = form.items();
  const auto bindings = items[1].items();
  dest = t.assignable(std::move(dest));
  t.line("block:");
  ++t.indent;
  const std::size_t before = t.out->size();
  const std::size_t outerLocals = t.localStack.size();
  for (std::size_t i = 0; i + 1 < bindings.size(); i += 2) {
    const CljVal& name = bindings[i];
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
  if (items.size() < 3) return StaticType::object;
  const auto bindings = items[1].items();
  const std::size_t outerLocals = t.localStack.size();
  for (std::size_t i = 0; i + 1 < bindings.size(); i += 2) {
    t.bindLocal(bindings[i].symName(), std::string(), t.staticType(bindings[i + 1]));
  }
  const StaticType type = t.staticType(items.back());
  t.unbindLocals(outerLocals);
  return type;
}

void emitLoop(Translation& t, const CljVal& form, Dest dest) {
  const auto items = form.items();
  const auto bindings = items[1].items();
  const std::vector<StaticType> types = t.loopTypes(form);
  dest = t.assignable(std::move(dest));
  RecurTarget target;
  target.label = t.localName("loop");
  t.line({"block ", target.label, ":"});
  ++t.indent;
  const std::size_t outerLocals = t.localStack.size();
  for (std::size_t i = 0; i + 1 < bindings.size(); i += 2) {
    std::string ident = t.localName(bindings[i].symName());
    t.line({"var ", ident, ": RtVal"});
    t.emitTo(bindings[i + 1], assignTo(ident));
    target.locals.push_back(ident);
    t.bindLocal(bindings[i].symName(), std::move(ident), types[i / 2]);
  }
  Dest exit = dest;
  exit.tail = nullptr;
  exit.inTry = false;
  t.emitLoopBody(items.subspan(2), exit, target);
  --t.indent;
  t.unbindLocals(outerLocals);
  t.endValue(dest);
}

StaticType typeOfLoop(Translation& t, const CljVal& form) {
  const auto items = form.items();
  if (items.size() < 3) return StaticType::object;
  const auto bindings = items[1].items();
  const std::vector<StaticType> types = t.loopTypes(form);
  const std::size_t outerLocals = t.localStack.size();
  for (std::size_t i = 0; i + 1 < bindings.size(); i += 2)
    t.bindLocal(bindings[i].symName(), std::string(), types[i / 2]);
  const StaticType type = t.staticType(items.back());
  t.unbindLocals(outerLocals);
  return type;
}

// (recur args*) in tail position: the new values, then the loop again.
void emitRecur(Translation& t, const CljVal& form, Dest dest) {
  if (dest.tail == nullptr) fail(form, dest.inTry ? "Cannot recur across try" : "Can only recur from tail position");
  const RecurTarget& target = *dest.tail;
  const auto args = form.items().subspan(1);
  if (args.size() != target.locals.size()) {
    fail(form, "Mismatched argument count to recur, expected: " + std::to_string(target.locals.size()) +
                   " args, got: " + std::to_string(args.size()));
  }
  // Every value is computed before any local changes; the last needs no
  // temporary, since nothing is computed after it.
  std::vector<std::string> values;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    values.push_back(t.localName("next"));
    t.emitTo(args[i], declareAs(values.back()));
  }
  if (!args.empty()) t.emitTo(args.back(), assignTo(target.locals.back()));
  for (std::size_t i = 0; i + 1 < args.size(); ++i) t.line({target.locals[i], " = ", values[i]});
  t.line("continue");
}

constexpr SpecialForm forms[] = {
    {.name = "let*", .statements = emitLet, .type = typeOfLet},
    {.name = "loop*", .statements = emitLoop, .type = typeOfLoop},
    {.name = "recur", .statements = emitRecur},
};

}  // namespace

constinit const std::span<const SpecialForm> bindingForms = forms;

void Translation::emitLoopBody(std::span<const CljVal> body, const Dest& dest, RecurTarget& target) {
  const bool labelled = !target.label.empty();
  if (!labelled) {
    target.label = localName("loop");
    line({"block ", target.label, ":"});
    ++indent;
  }
  Dest tail = dest;
  tail.tail = &target;
  tail.inTry = false;
  line("while true:");
  ++indent;
  emitBody(body, tail);
  --indent;
  if (!labelled) --indent;
}

bool Translation::hasOwnRecur(std::span<const CljVal> body) {
  for (const CljVal& form : body) {
    if (hasOwnRecur(form)) return true;
  }
  return false;
}

// Functions and loops inside are heads of their own; quoted forms are data.
bool Translation::hasOwnRecur(const CljVal& form) {
  if (form.kind != ckList && form.kind != ckVector) return false;
  const auto items = form.items();
  if (items.empty()) return false;
  if (const bool* known = ownRecurMemo.find(&form)) return *known;
  const std::string_view head = headName(form);
  bool found = head == "recur";
  if (!found && head != "fn*" && head != "loop*" && head != "quote") found = hasOwnRecur(items);
  ownRecurMemo.add(&form, found);
  return found;
}

}  // namespace pellux::semantic
