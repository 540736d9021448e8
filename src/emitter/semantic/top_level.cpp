// Top-level forms: each a procedure of its own or a block of its own in
// programBody, with a comment naming its line; and the family of forms that
// only the top level allows, the definitions.
#include <cstring>

#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"
#include "text/number_text.hpp"

namespace pellux::semantic {

void checkOneArity(std::span<const CljVal> rest, std::string_view what) {
  if (rest[0].kind == ckList && !rest[0].items().empty() && rest[0].items()[0].kind == ckVector) {
    fail(rest[0], std::string(what) + " with several arities is not supported");
  }
  if (rest[0].kind != ckVector) fail(rest[0], std::string(what) + " params must be a vector");
}

void Translation::topLevel(const CljVal& form) {
  // Each top-level form is a procedure of its own, or a block of its own
  // in programBody: its locals start afresh.
  names.newProcedure();
  if (const SpecialForm* special = specialFormOf(form); special != nullptr && special->topLevel != nullptr) {
    return special->topLevel(*this, form);
  }
  const MainForm started = beginMainForm(form);
  emitTo(form, discardDest());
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
  formNames.clear();
  symbols.clear();
  symbolOfOccurrence.clear();
}

// ---- the definitions ----------------------------------------------------------

namespace {

void topLevelDeclare(Translation& t, const CljVal& form) {
  for (const CljVal& item : form.items().subspan(1)) {
    if (item.kind != ckSymbol) fail(item, "declare takes symbols only");
    t.registerGlobal(item.symName());
  }
}

void topLevelDef(Translation& t, const CljVal& form) {
  const auto items = form.items();
  if (items.size() < 2) fail(form, "def requires exactly 2 arguments");
  if (items[1].kind != ckSymbol) fail(items[1], "def name must be a symbol");
  // (def name "doc" value) carries a documentation string.
  const bool documented = items.size() == 4 && items[2].kind == ckString;
  if (items.size() > 3 && !documented) fail(form, "def requires exactly 2 arguments");
  const std::uint32_t index = t.registerGlobal(items[1].symName());
  if (items.size() == 2) return;  // a var without a value
  const Translation::MainForm started = t.beginMainForm(form);
  t.emitTo(items[documented ? 3 : 2], assignTo(t.survey.globals[index].ident));
  t.endMainForm(started);
  t.status[index] |= Translation::boundBit;
}

// A name defined once by a defn is a procedure of the module, declared
// ahead so that any may call any other; one defined more than once lives in
// its variable, and each definition stores a new function value there.
void topLevelDefn(Translation& t, const CljVal& form) {
  auto items = form.items();
  if (items.size() < 3) fail(form, "defn requires name, params, and body");
  if (items[1].kind != ckSymbol) fail(items[1], "defn name must be a symbol");
  std::span<const CljVal> rest = items.subspan(2);
  if (!rest.empty() && rest[0].kind == ckString && rest.size() > 1) rest = rest.subspan(1);  // doc string
  checkOneArity(rest, "defn");
  const std::string_view name = items[1].symName();

  const std::uint32_t index = t.registerGlobal(name);
  Translation::Global& global = t.survey.globals[index];
  if (global.kind == Translation::GlobalKind::var) {
    const Translation::MainForm started = t.beginMainForm(form);
    t.emitFnValue(assignTo(global.ident), rest, name, false);
    t.endMainForm(started);
    t.status[index] |= Translation::boundBit;
    return;
  }

  t.out = &t.definitions;
  t.indent = 0;
  t.comment(form);
  const auto params = rest[0].items();
  std::string signature = "(";
  const std::size_t outerLocals = t.localStack.size();
  for (std::size_t i = 0; i < params.size(); ++i) {
    const CljVal& param = params[i];
    std::string ident = t.paramName(param);
    if (i != 0) signature += ", ";
    signature += ident;
    signature += ": RtVal";
    t.bindLocal(param.symName(), std::move(ident));
  }
  signature += "): RtVal";
  global.arity = static_cast<int>(params.size());
  t.forwardDecls += "proc ";
  t.forwardDecls += global.ident;
  t.forwardDecls += signature;
  t.forwardDecls += '\n';
  t.startLine();
  *t.out += "proc ";
  *t.out += global.ident;
  *t.out += signature;
  *t.out += " =\n";
  t.indent = 1;
  t.emitBody(rest.subspan(1), assignTo("result"));
  t.unbindLocals(outerLocals);
  t.status[index] |= Translation::boundBit;
}

void notAtTopLevel(Translation&, const CljVal& form, Dest) {
  fail(form, std::string(headName(form)) + " is supported only at the top level of a program");
}

constexpr SpecialForm forms[] = {
    {.name = "def", .topLevel = topLevelDef, .statements = notAtTopLevel},
    {.name = "defn", .topLevel = topLevelDefn, .statements = notAtTopLevel},
    {.name = "declare", .topLevel = topLevelDeclare, .statements = notAtTopLevel},
};

}  // namespace

constinit const std::span<const SpecialForm> definitionForms = forms;

}  // namespace pellux::semantic
