// The rules of the faithful translation, from a form to Nim statements.
//
// Every form is translated towards a destination: its value is assigned to a
// variable, declared as a new `let`, or discarded. Forms that Nim can only
// express as statements (`if`, `let`, `do`, `and`, `or`, `when`, `cond`,
// `fn`) are written as statements that assign the destination; everything
// else is one Nim expression. When an argument of a call needs statements,
// the arguments before it are first bound to fresh `let`s, so that they
// are still evaluated in source order; arguments after it stay inline.
// Whether a form needs statements is computed once per form (memoised), so
// the translation stays linear in the size of the program.
#include "emitter/faithful/faithful.hpp"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "emitter/faithful/builtins.hpp"
#include "emitter/faithful/definitions.hpp"
#include "emitter/faithful/form_memo.hpp"
#include "emitter/faithful/form_names.hpp"
#include "emitter/faithful/name_table.hpp"
#include "emitter/faithful/names.hpp"
#include "emitter/faithful/nim_text.hpp"
#include "emitter/faithful/static_types.hpp"
#include "emitter/literals.hpp"
#include "types/buffer.hpp"

namespace pellux {

using faithful::Builtin;
using faithful::headName;
using faithful::LineIndex;
using faithful::NimNames;
using faithful::StaticType;

namespace {

std::uint32_t offsetOf(const CljVal& value) { return value.offset; }

// Where a form starts in the text for its comment and position code; a
// form made without an offset counts as the text's start.
std::uint64_t textOffset(const CljVal& form) { return form.offset == noOffset ? 0 : form.offset; }

[[noreturn]] void fail(const CljVal& form, const std::string& message) { throw EmitterError(message, offsetOf(form)); }

// The forms whose head is a special form or one of the macros the
// translation knows; they can never be shadowed in head position.
bool isSpecialName(std::string_view name) {
  // By length first: nearly every head is a call, and most are ruled out
  // without comparing a byte.
  switch (name.size()) {
    case 2: return name == "fn" || name == "if" || name == "do" || name == "or";
    case 3: return name == "def" || name == "let" || name == "and";
    case 4: return name == "defn" || name == "when" || name == "cond";
    case 5: return name == "quote";
    case 7: return name == "declare";
    default: return false;
  }
}

bool isSpecialForm(const CljVal& form) {
  if (form.kind != ckList || form.items().empty()) return false;
  const CljVal& head = form.items()[0];
  return head.kind == ckSymbol && isSpecialName(head.symName());
}

// What follows the name of a defn or fn: one parameter vector and a body
// (`what` names the form in the messages).
void checkOneArity(std::span<const CljVal> rest, std::string_view what) {
  if (rest[0].kind == ckList && !rest[0].items().empty() && rest[0].items()[0].kind == ckVector) {
    fail(rest[0], std::string(what) + " with several arities is not supported");
  }
  if (rest[0].kind != ckVector) fail(rest[0], std::string(what) + " params must be a vector");
}

enum class DestKind { discard, assign, declare };

struct Dest {
  DestKind kind = DestKind::discard;
  std::string ident;
};

Dest discardDest() { return Dest{}; }
Dest assignTo(std::string ident) { return Dest{DestKind::assign, std::move(ident)}; }
Dest declareAs(std::string ident) { return Dest{DestKind::declare, std::move(ident)}; }

}  // namespace

// ---- State of one translation ---------------------------------------------

struct FaithfulEmitter::State {
  enum class GlobalKind { staticFn, var };

  static constexpr std::uint32_t none = faithful::NameTable::absent;

  struct Global {
    GlobalKind kind = GlobalKind::var;
    std::string clojureName;
    std::string ident;  // the procedure (staticFn) or the module variable
    int arity = 0;      // staticFn
    // What the survey found: how the name is defined over the whole program.
    int definitions = 0;
    bool onlyDefn = true;
    bool declared = false;
  };

  // Every top-level name the survey or the translation met, one record per
  // name at the name's index, in one array on large pages (the records of
  // a long program are looked at anywhere in it). Records are added only
  // while no reference to one is held.
  struct Survey {
    faithful::NameTable globalNames;
    std::vector<Global, LargePageAllocator<Global>> globals;
    // Builtins that a top-level name of the program hides somewhere: only
    // their names need the large table.
    std::vector<const Builtin*> hiddenBuiltins;
    // The definitions and declarations in order (indices in `globals`).
    std::vector<std::uint32_t> order;
  };

  State(std::string_view path, std::string_view text) : sourcePath(path), lines(text) {
    // About one definition per 250 bytes in long programs: tables that never
    // rehash cost less than tables that double.
    const std::size_t expected = text.size() / 250;
    survey.globalNames.reserve(expected);
    survey.globals.reserve(expected);
    names.reserve(expected);
  }
  std::string sourcePath;
  LineIndex lines;
  NimNames names;
  Survey survey;

  // What the translation has met of each name: registered (met by the
  // translation, not only by the survey) and bound (its first definition
  // has been translated).
  static constexpr std::uint8_t registeredBit = 1;
  static constexpr std::uint8_t boundBit = 2;
  std::vector<std::uint8_t> status;
  bool isRegistered(std::uint32_t index) const { return (status[index] & registeredBit) != 0; }
  // The function values of staticFn names used as values, by name index.
  std::unordered_map<std::uint32_t, std::string> valueIdents;

  // Each name met as a symbol in the current top-level form has one record:
  // the top-level name, the innermost local binding and the builtin it may
  // stand for. The form's names are found in a small table of their own, so
  // the program's large one is asked once per name and form.
  // The top-level name and the builtin are looked up only when a use of the
  // name is not a local's (a name bound as a local is mostly used only so).
  static constexpr std::uint32_t notLookedUp = none - 1;
  struct Symbol {
    std::string_view name;
    std::uint32_t hash = 0;              // NameTable::hashOf(name)
    std::uint32_t global = notLookedUp;  // index in `globals`, or none
    std::uint32_t local = none;          // index in `localStack`
    const Builtin* builtin = nullptr;
  };
  faithful::FormNames formNames;
  std::vector<Symbol> symbols;
  std::uint32_t symbolFor(std::string_view name) {
    const std::uint32_t hash = faithful::NameTable::hashOf(name);
    if (const std::uint32_t known = formNames.find(name, hash); known != faithful::FormNames::absent) return known;
    const auto index = static_cast<std::uint32_t>(symbols.size());
    symbols.push_back(Symbol{name, hash});
    formNames.add(name, hash, index);
    return index;
  }
  // The same for one occurrence, which is asked about several times.
  faithful::FormMemo<std::uint32_t> symbolOfOccurrence;
  std::uint32_t symbolOf(const CljVal& symbol) {
    if (const std::uint32_t* known = symbolOfOccurrence.find(&symbol)) return *known;
    const std::uint32_t index = symbolFor(symbol.symName());
    symbolOfOccurrence.add(&symbol, index);
    return index;
  }
  // The symbol's top-level name and builtin, found on first need.
  Symbol& lookedUp(std::uint32_t index) {
    Symbol& symbol = symbols[index];
    if (symbol.global != notLookedUp) return symbol;
    symbol.builtin = faithful::findBuiltin(symbol.name);
    const bool hidden = symbol.builtin != nullptr &&
                        std::find(survey.hiddenBuiltins.begin(), survey.hiddenBuiltins.end(), symbol.builtin) !=
                            survey.hiddenBuiltins.end();
    symbol.global = symbol.builtin != nullptr && !hidden ? none : survey.globalNames.find(symbol.name, symbol.hash);
    return symbol;
  }
  std::vector<std::uint32_t> globalOrder;  // indices in `survey.globals`, as registered
  // Local bindings in scope, innermost last; each remembers the binding of
  // its name that it hides.
  struct Local {
    std::string ident;
    StaticType type = StaticType::object;
    std::uint32_t symbol = none;
    std::uint32_t hidden = none;
  };
  std::vector<Local> localStack;
  // Forms already bound to a temporary (an index in `tempIdents`, used
  // once), whether a form needs statements, and its static type.
  faithful::FormMemo<std::uint32_t> temps;
  std::vector<std::string> tempIdents;
  std::size_t liveTemps = 0;
  faithful::FormMemo<bool> needsStatementsMemo;
  faithful::FormMemo<StaticType> staticTypeMemo;
  bool hasTemp(const CljVal& form) {
    const std::uint32_t* temp = liveTemps == 0 ? nullptr : temps.find(&form);
    return temp != nullptr && *temp != none;
  }

  // Module sections.
  std::string forwardDecls;
  std::string globalVars;
  std::string definitions;
  std::string body;

  std::string* out = &body;
  int indent = 1;

  // ---- survey ----
  void surveyForm(const CljVal& form);
  void surveyText(std::string_view text);
  // The index of the name's record, which is added first when there is none.
  std::uint32_t globalEntry(std::string_view name) {
    const std::uint32_t hash = faithful::NameTable::hashOf(name);
    bool added = false;
    const std::uint32_t index = survey.globalNames.insert(name, hash, added);
    if (added) {
      survey.globals.emplace_back().clojureName = std::string(name);
      status.push_back(0);
      if (const Builtin* builtin = faithful::findBuiltin(name)) survey.hiddenBuiltins.push_back(builtin);
      // A record of the current form that found no such name learns of it.
      const std::uint32_t symbol = formNames.find(name, hash);
      if (symbol != faithful::FormNames::absent) symbols[symbol].global = notLookedUp;
    }
    return index;
  }

  // ---- top level ----
  void forgetForm();
  void topLevel(const CljVal& form);
  void comment(const CljVal& form);
  void topDef(const CljVal& form);
  void topDefn(const CljVal& form);
  void topDeclare(const CljVal& form);
  std::uint32_t registerGlobal(std::string_view name);
  static void declareGlobal(Global& global, std::string& vars);
  // How many of the survey's definitions the translation has met.
  std::uint32_t surveyed = 0;

  // ---- forms ----
  void emitTo(const CljVal& form, Dest dest);
  void emitSpecial(const CljVal& form, Dest dest);
  void emitBody(std::span<const CljVal> body, const Dest& dest);
  void emitBranch(const CljVal& form, const Dest& dest);
  void emitBranchBody(std::span<const CljVal> body, const Dest& dest);
  void testLine(std::string_view keyword, const CljVal& test);
  void emitIf(const CljVal& form, Dest dest);
  void emitWhen(const CljVal& form, Dest dest);
  void emitCond(const CljVal& form, Dest dest);
  void emitAndOr(const CljVal& form, Dest dest, bool isAnd);
  void emitLet(const CljVal& form, Dest dest);
  void emitFn(const Dest& dest, std::span<const CljVal> rest, std::string_view fnName, bool bindSelf);

  bool needsStatements(const CljVal& form);
  bool isTrivial(const CljVal& form);
  void prepare(const CljVal& form);
  void prepareItems(std::span<const CljVal> items);
  void materialize(const CljVal& form);

  void writeExpr(const CljVal& form);
  void writeCall(const CljVal& form);
  void writeFold(const Builtin& builtin, const CljVal& form);
  StaticType staticType(const CljVal& form);
  StaticType staticTypeOfSpecial(const CljVal& form);
  void writeItems(std::span<const CljVal> items);
  void writeTest(const CljVal& test);
  void writeSymbol(const CljVal& symbol, const CljVal& where);
  void writeQuoted(const CljVal& value);
  void writeLiteral(const CljVal& value);
  void writePosition(const CljVal& form);

  // ---- output helpers ----
  void startLine() { out->append(2 * static_cast<std::size_t>(indent), ' '); }
  // A line of pieces, with no temporary string.
  void line(std::initializer_list<std::string_view> pieces) {
    startLine();
    for (std::string_view piece : pieces) *out += piece;
    *out += '\n';
  }
  void line(std::string_view text) {
    startLine();
    *out += text;
    *out += '\n';
  }
  // Starts the line that gives a value to `dest`; false when a discarded
  // value needs no line at all.
  void startDestLine(const Dest& dest) {
    startLine();
    switch (dest.kind) {
      case DestKind::discard: *out += "discard "; break;
      case DestKind::assign:
        *out += dest.ident;
        *out += " = ";
        break;
      case DestKind::declare:
        *out += "let ";
        *out += dest.ident;
        *out += " = ";
        break;
    }
  }
  // A destination that statements can assign: a `declare` becomes a `var`.
  Dest assignable(Dest dest) {
    if (dest.kind != DestKind::declare) return dest;
    line({"var ", dest.ident, ": RtVal"});
    return assignTo(std::move(dest.ident));
  }

  // ---- names ----
  struct Resolved {
    enum Kind { localName, globalName, builtinName } kind;
    const std::string* ident = nullptr;
    const Global* global = nullptr;
    const Builtin* builtin = nullptr;
    std::uint32_t globalIndex = none;
  };
  Resolved resolve(const CljVal& symbol);
  // Whether `resolve` would find the builtin of that name (neither a local
  // nor a defined name hides it), without failing on unknown names.
  bool resolvesToBuiltin(const CljVal& name) {
    const std::uint32_t index = symbolOf(name);
    if (symbols[index].local != none) return false;
    const Symbol& symbol = lookedUp(index);
    if (symbol.global != none && isRegistered(symbol.global)) return false;
    return symbol.builtin != nullptr;
  }
  void bindLocal(std::string_view name, std::string ident, StaticType type = StaticType::object) {
    const std::uint32_t symbol = symbolFor(name);
    localStack.push_back(Local{std::move(ident), type, symbol, symbols[symbol].local});
    symbols[symbol].local = static_cast<std::uint32_t>(localStack.size() - 1);
  }
  // Ends the bindings made since the stack had `depth` of them.
  void unbindLocals(std::size_t depth) {
    while (localStack.size() > depth) {
      symbols[localStack.back().symbol].local = localStack.back().hidden;
      localStack.pop_back();
    }
  }
  const std::string& valueIdentOf(std::uint32_t index);
  std::string localName(std::string_view name) {
    ++localsDeclared;
    return names.local(name);
  }
  std::size_t localsDeclared = 0;
  // A parameter of defn or fn, checked, with the local name it gets.
  std::string paramName(const CljVal& param) {
    if (param.kind != ckSymbol) fail(param, "fn params must be symbols");
    if (param.symName() == "&") fail(param, "Variadic parameters (&) are not supported");
    return localName(param.symName());
  }
  // Starts a top-level form of programBody; endMainForm puts the form in a
  // block of its own when it declared locals, so that the names of one form
  // never meet those of another.
  struct MainForm {
    std::size_t start;
    std::size_t locals;
  };
  MainForm beginMainForm(const CljVal& form);
  void endMainForm(const MainForm& started);
  std::vector<std::size_t> lineStarts;  // endMainForm's, kept for reuse

  std::vector<std::string_view> pieces();
  // Made by pieces(): the head of the module, the function values, the end.
  std::string prefix;
  std::string functionValues;
  std::string suffix;
};

// ---- survey ----------------------------------------------------------------

namespace {

// Counts each definition and declaration towards the name's record.
struct SurveySink final : faithful::DefinitionSink {
  explicit SurveySink(FaithfulEmitter::State& state) : state(state) {}
  void found(const faithful::Definition& definition) override;
  FaithfulEmitter::State& state;
};

}  // namespace

void SurveySink::found(const faithful::Definition& definition) {
  using Kind = faithful::Definition::Kind;
  FaithfulEmitter::State::Survey& survey = state.survey;
  const std::uint32_t index = state.globalEntry(definition.name);
  FaithfulEmitter::State::Global& entry = survey.globals[index];
  survey.order.push_back(index);
  if (definition.kind == Kind::declare) {
    entry.declared = true;
    return;
  }
  ++entry.definitions;
  entry.onlyDefn = entry.onlyDefn && definition.kind == Kind::defn;
}

void FaithfulEmitter::State::surveyForm(const CljVal& form) {
  SurveySink sink(*this);
  faithful::formDefinitions(form, sink);
}

void FaithfulEmitter::State::surveyText(std::string_view text) {
  SurveySink sink(*this);
  faithful::scanDefinitions(text, sink);
}

// ---- names -----------------------------------------------------------------

FaithfulEmitter::State::Resolved FaithfulEmitter::State::resolve(const CljVal& symbol) {
  const std::string_view name = symbol.symName();
  const std::uint32_t index = symbolOf(symbol);
  if (const std::uint32_t local = symbols[index].local; local != none) {
    return Resolved{Resolved::localName, &localStack[local].ident};
  }
  const Symbol& known = lookedUp(index);
  // A name only the survey has seen is not defined yet.
  if (known.global != none && isRegistered(known.global)) {
    const Global& global = survey.globals[known.global];
    return Resolved{Resolved::globalName, &global.ident, &global, nullptr, known.global};
  }
  if (known.builtin != nullptr) return Resolved{Resolved::builtinName, nullptr, nullptr, known.builtin};
  fail(symbol, "Unable to resolve symbol: " + std::string(name));
}

std::uint32_t FaithfulEmitter::State::registerGlobal(std::string_view name) {
  // The translation meets the definitions in the order the survey did, so
  // the next one surveyed is nearly always this one: no lookup then.
  const bool nextSurveyed =
      surveyed < survey.order.size() && survey.globals[survey.order[surveyed]].clojureName == name;
  const std::uint32_t index = nextSurveyed ? survey.order[surveyed++] : globalEntry(name);
  if (isRegistered(index)) return index;
  status[index] |= registeredBit;
  Global& global = survey.globals[index];
  global.ident = names.global(name);
  globalOrder.push_back(index);
  declareGlobal(global, globalVars);
  return index;
}

// A name defined once, by a defn, and never declared is a procedure; any
// other lives in a module variable, declared in `vars`.
void FaithfulEmitter::State::declareGlobal(Global& global, std::string& vars) {
  const bool staticFn = global.definitions == 1 && global.onlyDefn && !global.declared;
  global.kind = staticFn ? GlobalKind::staticFn : GlobalKind::var;
  if (staticFn) return;
  vars += "var ";
  vars += global.ident;
  vars += ": RtVal\n";
}

const std::string& FaithfulEmitter::State::valueIdentOf(std::uint32_t index) {
  const auto [known, added] = valueIdents.try_emplace(index);
  if (added) known->second = names.global(survey.globals[index].clojureName + "-fn");
  return known->second;
}

// ---- top level -------------------------------------------------------------

void FaithfulEmitter::State::comment(const CljVal& form) {
  if (!out->empty()) *out += "\n";
  startLine();
  *out += "# line ";
  appendIntText(*out, static_cast<std::int64_t>(lines.line(textOffset(form))));
  *out += ": ";
  lines.appendCommentText(*out, textOffset(form));
  *out += '\n';
}

FaithfulEmitter::State::MainForm FaithfulEmitter::State::beginMainForm(const CljVal& form) {
  out = &body;
  indent = 1;
  comment(form);
  return MainForm{body.size(), localsDeclared};
}

void FaithfulEmitter::State::endMainForm(const MainForm& started) {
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

void FaithfulEmitter::State::topLevel(const CljVal& form) {
  const std::string_view head = headName(form);
  if (head == "do") {
    // Forms inside a top-level `do` are top-level forms themselves.
    for (const CljVal& item : form.items().subspan(1)) topLevel(item);
    return;
  }
  // Each top-level form is a procedure of its own, or a block of its own
  // in programBody: its locals start afresh.
  names.newProcedure();
  if (head == "def") return topDef(form);
  if (head == "defn") return topDefn(form);
  if (head == "declare") return topDeclare(form);
  const MainForm started = beginMainForm(form);
  emitTo(form, discardDest());
  endMainForm(started);
}

void FaithfulEmitter::State::topDeclare(const CljVal& form) {
  for (const CljVal& item : form.items().subspan(1)) {
    if (item.kind != ckSymbol) fail(item, "declare takes symbols only");
    registerGlobal(item.symName());
  }
}

void FaithfulEmitter::State::topDef(const CljVal& form) {
  const auto items = form.items();
  if (items.size() < 2) fail(form, "def requires exactly 2 arguments");
  if (items[1].kind != ckSymbol) fail(items[1], "def name must be a symbol");
  // (def name "doc" value) carries a documentation string.
  const bool documented = items.size() == 4 && items[2].kind == ckString;
  if (items.size() > 3 && !documented) fail(form, "def requires exactly 2 arguments");
  const std::uint32_t index = registerGlobal(items[1].symName());
  if (items.size() == 2) return;  // a var without a value
  const MainForm started = beginMainForm(form);
  emitTo(items[documented ? 3 : 2], assignTo(survey.globals[index].ident));
  endMainForm(started);
  status[index] |= boundBit;
}

void FaithfulEmitter::State::topDefn(const CljVal& form) {
  auto items = form.items();
  if (items.size() < 3) fail(form, "defn requires name, params, and body");
  if (items[1].kind != ckSymbol) fail(items[1], "defn name must be a symbol");
  std::span<const CljVal> rest = items.subspan(2);
  if (!rest.empty() && rest[0].kind == ckString && rest.size() > 1) rest = rest.subspan(1);  // doc string
  checkOneArity(rest, "defn");
  const std::string_view name = items[1].symName();

  const std::uint32_t index = registerGlobal(name);
  Global& global = survey.globals[index];
  if (global.kind == GlobalKind::var) {
    // A name defined more than once lives in its variable; each definition
    // stores a new function value there.
    const MainForm started = beginMainForm(form);
    emitFn(assignTo(global.ident), rest, name, false);
    endMainForm(started);
    status[index] |= boundBit;
    return;
  }

  out = &definitions;
  indent = 0;
  comment(form);
  const auto params = rest[0].items();
  std::string signature = "(";
  const std::size_t outerLocals = localStack.size();
  for (std::size_t i = 0; i < params.size(); ++i) {
    const CljVal& param = params[i];
    std::string ident = paramName(param);
    if (i != 0) signature += ", ";
    signature += ident;
    signature += ": RtVal";
    bindLocal(param.symName(), std::move(ident));
  }
  signature += "): RtVal";
  global.arity = static_cast<int>(params.size());
  forwardDecls += "proc ";
  forwardDecls += global.ident;
  forwardDecls += signature;
  forwardDecls += '\n';
  startLine();
  *out += "proc ";
  *out += global.ident;
  *out += signature;
  *out += " =\n";
  indent = 1;
  emitBody(rest.subspan(1), assignTo("result"));
  unbindLocals(outerLocals);
  status[index] |= boundBit;
}

// ---- whether a form needs statements ---------------------------------------

bool FaithfulEmitter::State::needsStatements(const CljVal& form) {
  if ((form.kind != ckList && form.kind != ckVector) || form.items().empty()) return false;
  if (const bool* known = needsStatementsMemo.find(&form)) return *known;
  bool needs = false;
  if (isSpecialForm(form)) {
    needs = headName(form) != "quote";
  } else {
    for (const CljVal& item : form.items()) {
      if (needsStatements(item)) {
        needs = true;
        break;
      }
    }
  }
  needsStatementsMemo.add(&form, needs);
  return needs;
}

// A form whose value cannot change, and whose evaluation does nothing,
// while the statements of a later argument run.
bool FaithfulEmitter::State::isTrivial(const CljVal& form) {
  switch (form.kind) {
    case ckList: return form.items().empty() || (headName(form) == "quote" && form.items().size() == 2);
    case ckVector: return form.items().empty();
    case ckMap: return false;
    default: return true;
  }
}

void FaithfulEmitter::State::prepare(const CljVal& form) {
  if (!needsStatements(form)) return;
  if (isSpecialForm(form)) {
    materialize(form);
  } else {
    prepareItems(form.items());
  }
}

void FaithfulEmitter::State::prepareItems(std::span<const CljVal> items) {
  std::size_t last = items.size();
  for (std::size_t i = items.size(); i-- > 0;) {
    if (needsStatements(items[i])) {
      last = i;
      break;
    }
  }
  if (last == items.size()) return;
  for (std::size_t i = 0; i < last; ++i) {
    if (!isTrivial(items[i])) materialize(items[i]);
  }
  prepare(items[last]);
}

void FaithfulEmitter::State::materialize(const CljVal& form) {
  std::string ident = localName("tmp");
  emitTo(form, declareAs(ident));
  if (std::uint32_t* temp = temps.find(&form)) {
    // Bound again: a temporary not yet used stays the form's.
    if (*temp != none) return;
    *temp = static_cast<std::uint32_t>(tempIdents.size());
    ++liveTemps;
  } else {
    temps.add(&form, static_cast<std::uint32_t>(tempIdents.size()));
    ++liveTemps;
  }
  tempIdents.push_back(std::move(ident));
}

// ---- statements ------------------------------------------------------------

void FaithfulEmitter::State::emitTo(const CljVal& form, Dest dest) {
  if (isSpecialForm(form) && headName(form) != "quote") return emitSpecial(form, std::move(dest));
  prepare(form);
  if (dest.kind == DestKind::discard && isTrivial(form) && form.kind != ckSymbol) return;
  if (dest.kind == DestKind::discard && form.kind == ckSymbol) {
    // A name alone does nothing, but an unknown one is still an error.
    resolve(form);
    return;
  }
  startDestLine(dest);
  writeExpr(form);
  *out += '\n';
}

void FaithfulEmitter::State::emitSpecial(const CljVal& form, Dest dest) {
  const std::string_view head = headName(form);
  const auto items = form.items();
  if (head == "if") return emitIf(form, std::move(dest));
  if (head == "when") return emitWhen(form, std::move(dest));
  if (head == "cond") return emitCond(form, std::move(dest));
  if (head == "and") return emitAndOr(form, std::move(dest), true);
  if (head == "or") return emitAndOr(form, std::move(dest), false);
  if (head == "let") return emitLet(form, std::move(dest));
  if (head == "do") return emitBody(items.subspan(1), dest);
  if (head == "fn") {
    std::span<const CljVal> rest = items.subspan(1);
    std::string_view name;
    if (!rest.empty() && rest[0].kind == ckSymbol) {
      name = rest[0].symName();
      rest = rest.subspan(1);
    }
    if (rest.empty()) fail(form, "fn requires params and body");
    checkOneArity(rest, "fn");
    return emitFn(dest, rest, name, !name.empty());
  }
  if (head == "def" || head == "defn" || head == "declare") {
    fail(form, std::string(head) + " is supported only at the top level of a program");
  }
  fail(form, "Unknown special form: " + std::string(head));
}

// The forms of a body in order, the last one's value to `dest`; an empty
// body is nil.
void FaithfulEmitter::State::emitBody(std::span<const CljVal> forms, const Dest& dest) {
  if (forms.empty()) {
    if (dest.kind != DestKind::discard) {
      startDestLine(dest);
      *out += "rtNil\n";
    }
    return;
  }
  for (std::size_t i = 0; i + 1 < forms.size(); ++i) emitTo(forms[i], discardDest());
  emitTo(forms.back(), dest);
}

void FaithfulEmitter::State::emitBranch(const CljVal& form, const Dest& dest) {
  emitBranchBody(std::span<const CljVal>(&form, 1), dest);
}

// A nested block must hold a statement even when its forms write none.
void FaithfulEmitter::State::emitBranchBody(std::span<const CljVal> forms, const Dest& dest) {
  ++indent;
  const std::size_t before = out->size();
  emitBody(forms, dest);
  if (out->size() == before) line("discard");
  --indent;
}

// The line that opens a branch on `test` ("if " or "elif "), after the
// statements the test needs.
void FaithfulEmitter::State::testLine(std::string_view keyword, const CljVal& test) {
  prepare(test);
  startLine();
  *out += keyword;
  writeTest(test);
  *out += ":\n";
}

void FaithfulEmitter::State::emitIf(const CljVal& form, Dest dest) {
  const auto items = form.items();
  if (items.size() < 3 || items.size() > 4) fail(form, "if requires condition, then, and optional else");
  dest = assignable(std::move(dest));
  testLine("if ", items[1]);
  emitBranch(items[2], dest);
  if (items.size() == 4 || dest.kind != DestKind::discard) {
    line("else:");
    if (items.size() == 4) {
      emitBranch(items[3], dest);
    } else {
      emitBranchBody({}, dest);
    }
  }
}

void FaithfulEmitter::State::emitWhen(const CljVal& form, Dest dest) {
  const auto items = form.items();
  if (items.size() < 2) fail(form, "Too few arguments to when");
  dest = assignable(std::move(dest));
  testLine("if ", items[1]);
  emitBranchBody(items.subspan(2), dest);
  if (dest.kind != DestKind::discard) {
    line("else:");
    emitBranchBody({}, dest);
  }
}

void FaithfulEmitter::State::emitCond(const CljVal& form, Dest dest) {
  const auto clauses = form.items().subspan(1);
  if (clauses.size() % 2 != 0) fail(form, "cond requires an even number of forms");
  dest = assignable(std::move(dest));
  const int outer = indent;
  bool first = true;
  bool closed = false;  // an always-true test ended the chain
  for (std::size_t i = 0; i < clauses.size(); i += 2) {
    const CljVal& test = clauses[i];
    // A keyword (:else) or true is always true: the chain ends there.
    const bool alwaysTrue = test.kind == ckKeyword || (test.kind == ckBool && test.boolVal());
    if (alwaysTrue) {
      if (first) {
        emitTo(clauses[i + 1], dest);
      } else {
        line("else:");
        emitBranch(clauses[i + 1], dest);
      }
      closed = true;
      break;
    }
    if (!first && needsStatements(test)) {
      // The test needs statements of its own: they go in the else branch.
      line("else:");
      ++indent;
      first = true;
    }
    testLine(first ? "if " : "elif ", test);
    emitBranch(clauses[i + 1], dest);
    first = false;
  }
  if (!closed && dest.kind != DestKind::discard) {
    if (first) {
      emitBody({}, dest);
    } else {
      line("else:");
      emitBranchBody({}, dest);
    }
  }
  indent = outer;
}

void FaithfulEmitter::State::emitAndOr(const CljVal& form, Dest dest, bool isAnd) {
  const auto operands = form.items().subspan(1);
  if (operands.empty()) {
    if (dest.kind != DestKind::discard) {
      startDestLine(dest);
      *out += isAnd ? "rtTrue\n" : "rtNil\n";
    }
    return;
  }
  if (operands.size() == 1) return emitTo(operands[0], std::move(dest));
  if (dest.kind == DestKind::discard) dest = declareAs(localName("tmp"));
  dest = assignable(std::move(dest));
  const int outer = indent;
  emitTo(operands[0], dest);
  for (std::size_t i = 1; i < operands.size(); ++i) {
    line({isAnd ? "if rtTruthy(" : "if not rtTruthy(", dest.ident, "):"});
    ++indent;
    emitTo(operands[i], dest);
  }
  indent = outer;
}

void FaithfulEmitter::State::emitLet(const CljVal& form, Dest dest) {
  const auto items = form.items();
  if (items.size() < 2) fail(form, "let requires bindings and body");
  if (items[1].kind != ckVector) fail(items[1], "let bindings must be a vector");
  const auto bindings = items[1].items();
  if (bindings.size() % 2 != 0) fail(items[1], "let bindings must have even number of elements");
  dest = assignable(std::move(dest));
  line("block:");
  ++indent;
  const std::size_t before = out->size();
  const std::size_t outerLocals = localStack.size();
  for (std::size_t i = 0; i < bindings.size(); i += 2) {
    const CljVal& name = bindings[i];
    if (name.kind != ckSymbol) fail(name, "let binding name must be a symbol");
    std::string ident = localName(name.symName());
    // A local takes its init's primitive type, as Clojure's compiler gives it.
    const StaticType type = staticType(bindings[i + 1]);
    emitTo(bindings[i + 1], declareAs(ident));
    bindLocal(name.symName(), std::move(ident), type);
  }
  emitBody(items.subspan(2), dest);
  if (out->size() == before) line("discard");
  --indent;
  unbindLocals(outerLocals);
}

// A function value: a nested procedure taking the arguments as one array,
// then the value made from it. With `bindSelf`, the function's own name is a
// local holding the value inside its body.
void FaithfulEmitter::State::emitFn(const Dest& dest, std::span<const CljVal> rest, std::string_view fnName,
                                    bool bindSelf) {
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
  faithful::appendNimString(value, "user/" + std::string(fnName.empty() ? std::string_view("fn") : fnName));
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

// ---- expressions -----------------------------------------------------------

void FaithfulEmitter::State::writePosition(const CljVal& form) {
  appendIntText(*out, static_cast<std::int64_t>(lines.positionCode(textOffset(form))));
}

void FaithfulEmitter::State::writeLiteral(const CljVal& value) {
  switch (value.kind) {
    case ckNil: *out += "rtNil"; return;
    case ckBool: *out += value.boolVal() ? "rtTrue" : "rtFalse"; return;
    case ckInt:
      *out += "rtInt(";
      faithful::appendNimInt(*out, value.intVal());
      *out += ')';
      return;
    case ckFloat:
      *out += "rtFloat(";
      appendFloatLiteral(*out, value.floatVal());
      *out += ')';
      return;
    case ckString:
      *out += "rtStr(";
      faithful::appendNimString(*out, value.strVal());
      *out += ')';
      return;
    case ckKeyword:
      *out += "rtKeyword(";
      faithful::appendNimString(*out, value.kwName());
      *out += ')';
      return;
    default: return;
  }
}

void FaithfulEmitter::State::writeQuoted(const CljVal& value) {
  switch (value.kind) {
    case ckSymbol:
      *out += "rtSymbol(";
      faithful::appendNimString(*out, value.symName());
      *out += ')';
      return;
    case ckList:
    case ckVector: {
      *out += value.kind == ckList ? "rtMakeList([" : "rtMakeVector([";
      bool firstItem = true;
      for (const CljVal& item : value.items()) {
        if (!firstItem) *out += ", ";
        firstItem = false;
        writeQuoted(item);
      }
      *out += "])";
      return;
    }
    case ckMap: fail(value, "Maps not yet supported in emitter");
    default: writeLiteral(value);
  }
}

// `where` is the form an unbound name is reported at: the call it heads, or
// the name itself.
void FaithfulEmitter::State::writeSymbol(const CljVal& symbol, const CljVal& where) {
  const Resolved resolved = resolve(symbol);
  switch (resolved.kind) {
    case Resolved::localName:
      // Clojure boxes a primitive double local afresh at each use as an
      // Object: a NaN there is never identical to itself.
      if (staticType(symbol) == StaticType::primDouble) {
        *out += "rtBoxD(";
        *out += *resolved.ident;
        *out += ')';
        return;
      }
      *out += *resolved.ident;
      return;
    case Resolved::builtinName:
      *out += "rtBuiltin(";
      faithful::appendNimString(*out, resolved.builtin->clojureName);
      *out += ')';
      return;
    case Resolved::globalName: {
      const Global& global = *resolved.global;
      if (global.kind == GlobalKind::staticFn) {
        *out += valueIdentOf(resolved.globalIndex);
      } else if ((status[resolved.globalIndex] & boundBit) != 0) {
        *out += global.ident;
      } else {
        // Possibly read before any definition ran: unbound, as in Clojure.
        *out += "(if ";
        *out += global.ident;
        *out += ".isNil: rtUnbound(";
        faithful::appendNimString(*out, global.clojureName);
        *out += ", ";
        writePosition(where);
        *out += ") else: ";
        *out += global.ident;
        *out += ')';
      }
      return;
    }
  }
}

void FaithfulEmitter::State::writeItems(std::span<const CljVal> items) {
  bool firstItem = true;
  for (const CljVal& item : items) {
    if (!firstItem) *out += ", ";
    firstItem = false;
    writeExpr(item);
  }
}

void FaithfulEmitter::State::writeExpr(const CljVal& form) {
  if (std::uint32_t* temp = liveTemps == 0 ? nullptr : temps.find(&form); temp != nullptr && *temp != none) {
    *out += tempIdents[*temp];
    *temp = none;
    --liveTemps;
    return;
  }
  switch (form.kind) {
    case ckSymbol: return writeSymbol(form, form);
    case ckMap: fail(form, "Maps not yet supported in emitter");
    case ckVector:
      *out += "rtMakeVector([";
      writeItems(form.items());
      *out += "])";
      return;
    case ckList:
      if (form.items().empty()) {
        *out += "rtMakeList([])";
        return;
      }
      if (headName(form) == "quote") {
        if (form.items().size() != 2) {
          fail(form, "quote requires exactly 1 argument");
        }
        return writeQuoted(form.items()[1]);
      }
      return writeCall(form);
    default: return writeLiteral(form);
  }
}

void FaithfulEmitter::State::writeCall(const CljVal& form) {
  const auto items = form.items();
  const CljVal& head = items[0];
  const auto args = items.subspan(1);
  if (head.kind == ckSymbol) {
    const Resolved resolved = resolve(head);
    if (resolved.kind == Resolved::builtinName) {
      const Builtin& builtin = *resolved.builtin;
      if (args.size() > 2 && faithful::foldsInPairs(builtin.clojureName)) {
        for (const CljVal& arg : args) {
          if (staticType(arg) != StaticType::object) return writeFold(builtin, form);
        }
      }
      std::string_view nimName = builtin.nimName;
      if (args.size() == 2) {
        const std::string_view primitive =
            faithful::primitiveProc(builtin.clojureName, staticType(args[0]), staticType(args[1]));
        if (!primitive.empty()) nimName = primitive;
      }
      *out += nimName;
      *out += '(';
      const bool direct = (args.size() == 1 && builtin.oneArgument) || (args.size() == 2 && builtin.twoArguments);
      if (direct) {
        writeItems(args);
        *out += ", ";
      } else {
        *out += '[';
        writeItems(args);
        *out += "], ";
      }
      writePosition(form);
      *out += ')';
      return;
    }
    if (resolved.kind == Resolved::globalName && resolved.global->kind == GlobalKind::staticFn &&
        static_cast<int>(args.size()) == resolved.global->arity) {
      *out += resolved.global->ident;
      *out += '(';
      writeItems(args);
      *out += ')';
      return;
    }
  }
  // Through the function value: rtCall checks that it is a function and the
  // number of arguments.
  *out += "rtCall(";
  if (head.kind == ckSymbol) {
    writeSymbol(head, form);
  } else {
    writeExpr(head);
  }
  *out += ", [";
  writeItems(args);
  *out += "], ";
  writePosition(form);
  *out += ')';
}

// A call of + - * / max min with more operands, one of them a primitive:
// Clojure inlines it as nested calls of two operands, the first pair
// innermost, and each step picks its overload by the type of the step
// before, so the primitive paths are chosen pair by pair.
void FaithfulEmitter::State::writeFold(const Builtin& builtin, const CljVal& form) {
  const auto args = form.items().subspan(1);
  std::vector<std::string_view> procs;  // the first pair's first
  StaticType folded = staticType(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) {
    const StaticType pair[] = {folded, staticType(args[i])};
    const std::string_view primitive = faithful::primitiveProc(builtin.clojureName, pair[0], pair[1]);
    procs.push_back(primitive.empty() ? builtin.nimName : primitive);
    folded = faithful::callType(builtin.clojureName, pair);
  }
  for (auto it = procs.rbegin(); it != procs.rend(); ++it) {
    *out += *it;
    *out += '(';
  }
  writeExpr(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) {
    *out += ", ";
    writeExpr(args[i]);
    *out += ", ";
    writePosition(form);
    *out += ')';
  }
}

// The static type Clojure's compiler gives a form in the current scope.
// Unknown names are Objects here: resolving them is the translation's job,
// which reports them in its own order.
StaticType FaithfulEmitter::State::staticType(const CljVal& form) {
  switch (form.kind) {
    case ckInt: return StaticType::primLong;
    case ckFloat: return StaticType::primDouble;
    case ckSymbol: {
      const Symbol& symbol = symbols[symbolOf(form)];
      return symbol.local == none ? StaticType::object : localStack[symbol.local].type;
    }
    case ckList: break;
    default: return StaticType::object;
  }
  const auto items = form.items();
  if (items.empty() || items[0].kind != ckSymbol) return StaticType::object;
  if (const StaticType* known = staticTypeMemo.find(&form)) return *known;
  StaticType type = StaticType::object;
  const std::string_view name = items[0].symName();
  if (isSpecialForm(form)) {
    type = staticTypeOfSpecial(form);
  } else if (resolvesToBuiltin(items[0])) {
    const auto args = items.subspan(1);
    if (args.size() <= 2) {
      StaticType operands[2];
      for (std::size_t i = 0; i < args.size(); ++i) operands[i] = staticType(args[i]);
      type = faithful::callType(name, std::span<const StaticType>(operands, args.size()));
    } else if (faithful::foldsInPairs(name)) {
      type = staticType(args[0]);
      for (std::size_t i = 1; i < args.size(); ++i) {
        const StaticType pair[] = {type, staticType(args[i])};
        type = faithful::callType(name, pair);
      }
    }
  }
  staticTypeMemo.add(&form, type);
  return type;
}

// `if` is primitive when both branches are of one primitive type (no else
// is a nil); `do` and `let` are their last form; `and`/`or` expand to a
// `let` and an `if` whose branches are the operands, so they are primitive
// when all operands are of one type. `fn`, `when`, `cond` (whose last
// branch is nil) and `quote` are Objects.
StaticType FaithfulEmitter::State::staticTypeOfSpecial(const CljVal& form) {
  const std::string_view head = headName(form);
  const auto items = form.items();
  if (head == "if") {
    if (items.size() != 4) return StaticType::object;
    const StaticType thenType = staticType(items[2]);
    return thenType == staticType(items[3]) ? thenType : StaticType::object;
  }
  if (head == "do") return items.size() > 1 ? staticType(items.back()) : StaticType::object;
  if (head == "and" || head == "or") {
    if (items.size() < 2) return StaticType::object;
    const StaticType first = staticType(items[1]);
    for (const CljVal& operand : items.subspan(2)) {
      if (staticType(operand) != first) return StaticType::object;
    }
    return first;
  }
  if (head == "let") {
    if (items.size() < 3 || items[1].kind != ckVector || items[1].items().size() % 2 != 0) return StaticType::object;
    const auto bindings = items[1].items();
    for (std::size_t i = 0; i < bindings.size(); i += 2) {
      if (bindings[i].kind != ckSymbol) return StaticType::object;
    }
    const std::size_t outerLocals = localStack.size();
    for (std::size_t i = 0; i < bindings.size(); i += 2) {
      bindLocal(bindings[i].symName(), std::string(), staticType(bindings[i + 1]));
    }
    const StaticType type = staticType(items.back());
    unbindLocals(outerLocals);
    return type;
  }
  return StaticType::object;
}

// The Nim condition for a test form: a bool fast path for comparisons and
// numeric tests, `not` of a test, or the truth of its value.
void FaithfulEmitter::State::writeTest(const CljVal& test) {
  if (test.kind == ckList && !test.items().empty() && test.items()[0].kind == ckSymbol && !hasTemp(test) &&
      !isSpecialForm(test)) {
    const auto items = test.items();
    const Resolved resolved = resolve(items[0]);
    if (resolved.kind == Resolved::builtinName) {
      const Builtin& builtin = *resolved.builtin;
      const auto args = items.subspan(1);
      const bool comparison = builtin.twoArguments && args.size() == 2;
      const bool unaryTest = !builtin.twoArguments && args.size() == 1;
      if (!builtin.boolName.empty() && (comparison || unaryTest)) {
        std::string_view boolName = builtin.boolName;
        if (comparison) {
          const std::string_view primitive =
              faithful::primitiveBoolProc(builtin.clojureName, staticType(args[0]), staticType(args[1]));
          if (!primitive.empty()) boolName = primitive;
        }
        *out += boolName;
        *out += '(';
        writeItems(args);
        *out += ", ";
        writePosition(test);
        *out += ')';
        return;
      }
      if (builtin.clojureName == "not" && args.size() == 1) {
        *out += "not ";
        if (args[0].kind == ckList && !args[0].items().empty() && !hasTemp(args[0])) {
          *out += '(';
          writeTest(args[0]);
          *out += ')';
        } else {
          writeTest(args[0]);
        }
        return;
      }
    }
  }
  *out += "rtTruthy(";
  writeExpr(test);
  *out += ')';
}

// ---- the module ------------------------------------------------------------

std::vector<std::string_view> FaithfulEmitter::State::pieces() {
  // The long sections are pieces of their own, written where they lie.
  std::vector<std::string_view> result;
  prefix.clear();
  prefix += "# Generated by pellux build from ";
  prefix += sourcePath;
  prefix += "\n# It imports pellux_runtime.nim, which build writes beside it; build it with\n";
  prefix += "#   nim c --mm:orc -d:release MODULE.nim\n";
  prefix += "import pellux_runtime\n";
  result.push_back(prefix);
  if (!forwardDecls.empty()) {
    result.push_back("\n# Functions defined by defn, declared first so that any of them may call any other.\n");
    result.push_back(forwardDecls);
  }
  if (!globalVars.empty()) {
    result.push_back("\n# Names defined by def, or defined more than once: their current values.\n");
    result.push_back(globalVars);
  }
  functionValues.clear();
  for (const std::uint32_t index : globalOrder) {
    const Global* global = &survey.globals[index];
    const auto valueIdent = valueIdents.find(index);
    if (global->kind != GlobalKind::staticFn || valueIdent == valueIdents.end()) continue;
    if (functionValues.empty()) functionValues += "\n# Functions used as values.\n";
    functionValues += "let ";
    functionValues += valueIdent->second;
    functionValues += " = rtFn(";
    faithful::appendNimString(functionValues, "user/" + global->clojureName);
    functionValues += ", ";
    appendIntText(functionValues, global->arity);
    functionValues += ", proc (args: openArray[RtVal]): RtVal = ";
    functionValues += global->ident;
    functionValues += '(';
    for (int i = 0; i < global->arity; ++i) {
      if (i != 0) functionValues += ", ";
      functionValues += "args[";
      appendIntText(functionValues, i);
      functionValues += ']';
    }
    functionValues += "))\n";
  }
  if (!functionValues.empty()) result.push_back(functionValues);
  if (!definitions.empty()) {
    result.push_back("\n");
    result.push_back(definitions);
  }
  result.push_back("\n# The top-level forms, in order.\nproc programBody() =\n");
  result.push_back(body.empty() ? std::string_view("  discard\n") : std::string_view(body));
  suffix = "\nrtRunProgram(";
  faithful::appendNimString(suffix, sourcePath);
  suffix += ", programBody)\n";
  result.push_back(suffix);
  return result;
}

// ---- public ----------------------------------------------------------------

FaithfulEmitter::FaithfulEmitter(std::string_view sourcePath, std::string_view sourceText)
    : state_(std::make_unique<State>(sourcePath, sourceText)) {}

FaithfulEmitter::~FaithfulEmitter() = default;

void FaithfulEmitter::survey(const CljVal& form) { state_->surveyForm(form); }

void FaithfulEmitter::surveyText(std::string_view text) { state_->surveyText(text); }

void FaithfulEmitter::addForm(const CljVal& form, bool) {
  state_->forgetForm();
  state_->topLevel(form);
  state_->forgetForm();
}

// Forms are not kept beyond the call that received them.
void FaithfulEmitter::State::forgetForm() {
  temps.clear();
  tempIdents.clear();
  liveTemps = 0;
  needsStatementsMemo.clear();
  staticTypeMemo.clear();
  formNames.clear();
  symbols.clear();
  symbolOfOccurrence.clear();
}

void FaithfulEmitter::reserve(std::size_t bytes) {
  reserveLarge(state_->definitions, bytes);
  reserveLarge(state_->body, bytes);
}

std::vector<std::string_view> FaithfulEmitter::pieces() { return state_->pieces(); }

std::string FaithfulEmitter::finish() {
  std::string module;
  for (std::string_view piece : pieces()) module += piece;
  return module;
}

std::string emitFaithfulProgram(std::span<const CljVal> forms, std::string_view sourcePath,
                                std::string_view sourceText) {
  FaithfulEmitter emitter(sourcePath, sourceText);
  for (const CljVal& form : forms) emitter.survey(form);
  for (const CljVal& form : forms) emitter.addForm(form);
  return emitter.finish();
}

}  // namespace pellux
