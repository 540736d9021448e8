// Top-level forms: each a procedure of its own or a block of its own in
// programBody, with a comment naming its line; and the family of forms that
// only the top level allows, the definitions.
#include <cstring>

#include "emitter/semantic/nim_literals.hpp"
#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"
#include "text/number_text.hpp"

namespace pellux::semantic {

void Translation::topLevel(const CljVal& form) {
  // Each top-level form is a procedure of its own, or a block of its own
  // in programBody: its locals start afresh.
  names.newProcedure();
  if (const SpecialForm* special = specialFormOf(form); special != nullptr && special->topLevel != nullptr) {
    return special->topLevel(*this, form);
  }
  const MainForm started = beginMainForm(form);
  if (hasOwnRecur(form)) {
    // Clojure runs a top-level form as the body of a function of no
    // arguments, which a recur in its tail goes back to.
    RecurTarget target;
    emitLoopBody(std::span<const CljVal>(&form, 1), discardDest(), target);
  } else {
    emitTo(form, discardDest());
  }
  endMainForm(started);
}

void Translation::topLevelItems(std::span<const CljVal> forms) {
  for (const CljVal& form : forms) topLevel(form);
}

void Translation::comment(const CljVal& form) {
  if (!out->empty()) *out += "\n";
  startLine();
  *out += "# line ";
  appendIntText(*out, static_cast<std::int64_t>(lines.line(textOffset(form))));
  *out += ": ";
  lines.appendCommentText(*out, textOffset(form));
  *out += '\n';
}

Translation::MainForm Translation::beginMainForm(const CljVal& form) {
  out = &body;
  indent = 1;
  formStarts.push_back(body.size());
  comment(form);
  return MainForm{body.size(), localsDeclared};
}

void Translation::endMainForm(const MainForm& started) {
  if (localsDeclared == started.locals || body.size() == started.start) return;
  // A form that is one block already (a top-level let) keeps its names in
  // it: its first line opens the block and every other is inside it. Every
  // line ends in a line feed.
  constexpr std::string_view head = "  block:\n";
  const std::size_t oldEnd = body.size();
  const std::string_view text = std::string_view(body).substr(started.start);
  bool oneBlock = text.starts_with(head);
  lineStarts.clear();
  for (std::size_t start = 0; start < text.size();) {
    if (!lineStarts.empty()) oneBlock = oneBlock && text.substr(start).starts_with("    ");
    lineStarts.push_back(started.start + start);
    const void* eol = std::memchr(text.data() + start, '\n', text.size() - start);
    start = static_cast<std::size_t>(static_cast<const char*>(eol) - text.data()) + 1;
  }
  if (oneBlock) return;
  // Indented in place, from the last line back: line i moves right by the
  // head and two spaces for itself and each line before it.
  body.resize(oldEnd + head.size() + 2 * lineStarts.size());
  char* const data = body.data();
  std::size_t lineEnd = oldEnd;
  for (std::size_t i = lineStarts.size(); i-- > 0;) {
    const std::size_t lineStart = lineStarts[i];
    const std::size_t to = lineStart + head.size() + 2 * (i + 1);
    std::memmove(data + to, data + lineStart, lineEnd - lineStart);
    data[to - 2] = ' ';
    data[to - 1] = ' ';
    lineEnd = lineStart;
  }
  std::memcpy(data + started.start, head.data(), head.size());
}

void Translation::forgetForm() {
  temps.clear();
  tempIdents.clear();
  liveTemps = 0;
  needsStatementsMemo.clear();
  staticTypeMemo.clear();
  constantMemo.clear();
  ownRecurMemo.clear();
  formNames.clear();
  symbols.clear();
  symbolOfOccurrence.clear();
}

// ---- the definitions ----------------------------------------------------------

namespace {

// The value of a def goes to the var; a function is named after it.
void emitInit(Translation& t, const CljVal& name, const CljVal& init, const std::string& ident) {
  const auto fnItems = init.items();
  const bool unnamedFn = headName(init) == "fn*" && (fnItems.size() < 2 || fnItems[1].kind != ckSymbol);
  if (unnamedFn) return emitFnNamed(t, init, assignTo(ident), t.qualified(name.symName()));
  t.emitTo(init, assignTo(ident));
}

// (def name) makes the name, with no value; (def name init) gives it one.
// A name defined once, as a function, is a procedure per arity instead.
void topLevelDef(Translation& t, const CljVal& form) {
  const auto items = form.items();
  if (items.size() < 2) fail(form, "Too few arguments to def");
  if (items[1].kind != ckSymbol) fail(items[1], "First argument to def must be a Symbol");
  if (items.size() > 3) fail(form, "Too many arguments to def");
  const std::uint32_t index = t.registerGlobal(items[1].symName());
  if (items.size() == 2) return;
  Translation::Global& global = t.survey.globals[index];
  if (global.kind == Translation::GlobalKind::staticFn) {
    emitStaticFn(t, form, index);
  } else {
    const Translation::MainForm started = t.beginMainForm(form);
    emitInit(t, items[1], items[2], global.ident);
    t.endMainForm(started);
  }
  t.status[index] |= Translation::boundBit;
}

// A def inside a form gives the var its value when the form runs, and is
// the var.
void emitDef(Translation& t, const CljVal& form, Dest dest) {
  const auto items = form.items();
  if (items.size() < 2) fail(form, "Too few arguments to def");
  if (items[1].kind != ckSymbol) fail(items[1], "First argument to def must be a Symbol");
  if (items.size() > 3) fail(form, "Too many arguments to def");
  const std::uint32_t index = t.registerGlobal(items[1].symName());
  const Translation::Global& global = t.survey.globals[index];
  if (items.size() == 3) emitInit(t, items[1], items[2], global.ident);
  t.status[index] |= Translation::boundBit;
  t.giveText(dest, "rtVar(" + nimString(t.qualified(global.clojureName)) + ", proc (): RtVal = " + global.ident + ")");
}

// (set! name value) gives a var its value for the rest of the binding that
// holds it (binding restores the value it had on the way out): a var of
// the program's own, or one of clojure.core's dynamic vars. With one
// thread, the var's variable is its binding.
void emitSet(Translation& t, const CljVal& form, Dest dest) {
  const auto items = form.items();
  if (items.size() != 3) fail(form, "Malformed assignment, expecting (set! target val)");
  const CljVal& target = items[1];
  if (target.kind != ckSymbol) fail(target, "Invalid assignment target");
  const Translation::Resolved resolved = t.resolve(target);
  std::string place;
  switch (resolved.kind) {
    case Translation::Resolved::coreVarValue: place = resolved.coreVar; break;
    case Translation::Resolved::globalName:
      if (resolved.global->kind == Translation::GlobalKind::staticFn) {
        fail(target, "Can't dynamically bind non-dynamic var: " + t.qualified(resolved.global->clojureName));
      }
      place = resolved.global->ident;
      break;
    case Translation::Resolved::localName: fail(target, "Cannot assign to non-mutable: " + std::string(target.symName()));
    default: fail(target, "Unable to resolve var: " + std::string(target.symName()) + " in this context");
  }
  t.emitTo(items[2], assignTo(place));
  t.giveText(dest, place);
}

constexpr SpecialForm forms[] = {
    {.name = "def", .topLevel = topLevelDef, .statements = emitDef},
    {.name = "set!", .statements = emitSet},
};

}  // namespace

constinit const std::span<const SpecialForm> definitionForms = forms;

}  // namespace pellux::semantic
