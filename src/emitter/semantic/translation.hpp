// The state of one semantic translation and the operations its rules share.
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
//
// The operations are defined by job: survey.cpp (the survey and the names
// of the program), top_level.cpp, statements.cpp, expressions.cpp,
// static_types.cpp and module.cpp; the special forms, each a table entry
// and a function, by family (special_forms.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "emitter/semantic/builtins.hpp"
#include "emitter/semantic/form_memo.hpp"
#include "emitter/semantic/form_names.hpp"
#include "emitter/semantic/name_table.hpp"
#include "emitter/semantic/names.hpp"
#include "emitter/semantic/source_lines.hpp"
#include "emitter/semantic/static_types.hpp"
#include "types/buffer.hpp"
#include "types/types.hpp"

namespace pellux::semantic {

struct SpecialForm;

[[noreturn]] inline void fail(const CljVal& form, const std::string& message) {
  throw EmitterError(message, form.offset);
}

// Where a form starts in the text for its comment and position code; a
// form made without an offset counts as the text's start.
inline std::uint64_t textOffset(const CljVal& form) { return form.offset == noOffset ? 0 : form.offset; }

// The name of the symbol that heads a list, or "" for any other form.
inline std::string_view headName(const CljVal& form) {
  if (form.kind != ckList || form.items().empty() || form.items()[0].kind != ckSymbol) return {};
  return form.items()[0].symName();
}

// The name after "clojure.core/" in a qualified name, or "" for another.
inline std::string_view clojureCoreMember(std::string_view name) {
  constexpr std::string_view prefix = "clojure.core/";
  return name.size() > prefix.size() && name.starts_with(prefix) ? name.substr(prefix.size()) : std::string_view();
}

// What follows the name of a defn or fn: one parameter vector and a body
// (`what` names the form in the messages).
void checkOneArity(std::span<const CljVal> rest, std::string_view what);

// The forms a list, vector, set or map evaluates, in source order: a map's
// keys and values alternate.
class Elements {
 public:
  explicit Elements(const CljVal& form) : form_(form) {}
  bool isMap() const { return form_.kind == ckMap; }
  std::size_t size() const { return isMap() ? 2 * form_.pairs().size() : form_.items().size(); }
  const CljVal& operator[](std::size_t i) const {
    if (!isMap()) return form_.items()[i];
    const CljPair& pair = form_.pairs()[i / 2];
    return i % 2 == 0 ? pair.key : pair.value;
  }

 private:
  const CljVal& form_;
};

inline bool isCollection(CljKind kind) { return kind == ckList || kind == ckVector || kind == ckSet || kind == ckMap; }

enum class DestKind { discard, assign, declare };

struct Dest {
  DestKind kind = DestKind::discard;
  std::string ident;
};

inline Dest discardDest() { return Dest{}; }
inline Dest assignTo(std::string ident) { return Dest{DestKind::assign, std::move(ident)}; }
inline Dest declareAs(std::string ident) { return Dest{DestKind::declare, std::move(ident)}; }

struct Translation {
  enum class GlobalKind { staticFn, var };

  static constexpr std::uint32_t none = NameTable::absent;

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
    NameTable globalNames;
    std::vector<Global> globals;
    // Builtins that a top-level name of the program hides somewhere: only
    // their names need the large table.
    std::vector<const Builtin*> hiddenBuiltins;
    // The definitions and declarations in order (indices in `globals`).
    std::vector<std::uint32_t> order;
  };

  Translation(std::string_view path, std::string_view text);

  std::string sourcePath;
  SourceLines lines;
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
  std::vector<std::uint32_t> globalOrder;  // indices in `survey.globals`, as registered
  // How many of the survey's definitions the translation has met.
  std::uint32_t surveyed = 0;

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
  FormNames formNames;
  std::vector<Symbol> symbols;
  // The same for one occurrence, which is asked about several times.
  FormMemo<std::uint32_t> symbolOfOccurrence;

  // Local bindings in scope, innermost last; each remembers the binding of
  // its name that it hides.
  struct Local {
    std::string ident;
    StaticType type = StaticType::object;
    std::uint32_t symbol = none;
    std::uint32_t hidden = none;
  };
  std::vector<Local> localStack;
  std::size_t localsDeclared = 0;

  // Forms already bound to a temporary (an index in `tempIdents`, used
  // once), whether a form needs statements, and its static type.
  FormMemo<std::uint32_t> temps;
  std::vector<std::string> tempIdents;
  std::size_t liveTemps = 0;
  FormMemo<bool> needsStatementsMemo;
  FormMemo<StaticType> staticTypeMemo;
  FormMemo<bool> constantMemo;

  // Module sections, and where the rules write.
  std::string forwardDecls;
  std::string globalVars;
  // The literals built once, when the module starts (`let`s), and the
  // identifier of each by its constructor's text, so that equal literals
  // share one.
  std::string constants;
  std::unordered_map<std::string, std::string> constantIdents;
  std::string definitions;
  std::string body;
  std::string* out = &body;
  int indent = 1;

  // ---- the survey and the names (survey.cpp) ----
  void surveyForm(const CljVal& form);
  // The index of the name's record, which is added first when there is none.
  std::uint32_t globalEntry(std::string_view name);
  // The name's record, registered as met by the translation.
  std::uint32_t registerGlobal(std::string_view name);
  // The identifier of the function value of a staticFn name.
  const std::string& valueIdentOf(std::uint32_t index);
  std::uint32_t symbolFor(std::string_view name);
  std::uint32_t symbolOf(const CljVal& symbol);
  // The symbol's top-level name and builtin, found on first need.
  Symbol& lookedUp(std::uint32_t index);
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
  bool resolvesToBuiltin(const CljVal& name);
  void bindLocal(std::string_view name, std::string ident, StaticType type = StaticType::object);
  // Ends the bindings made since the stack had `depth` of them.
  void unbindLocals(std::size_t depth);
  std::string localName(std::string_view name) {
    ++localsDeclared;
    return names.local(name);
  }
  // A parameter of defn or fn, checked, with the local name it gets.
  std::string paramName(const CljVal& param);

  // ---- top-level forms (top_level.cpp) ----
  void topLevel(const CljVal& form);
  // Each form of a body as a top-level form.
  void topLevelItems(std::span<const CljVal> forms);
  void comment(const CljVal& form);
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
  // Forgets the forms of one top-level form, which are not kept beyond it.
  void forgetForm();

  // ---- statements (statements.cpp) ----
  void emitTo(const CljVal& form, Dest dest);
  // The forms of a body in order, the last one's value to `dest`.
  void emitBody(std::span<const CljVal> forms, const Dest& dest);
  // One form, or a body, one level deeper, as a nested block.
  void emitBranch(const CljVal& form, const Dest& dest);
  void emitBranchBody(std::span<const CljVal> forms, const Dest& dest);
  // The line that opens a branch on `test`.
  void testLine(std::string_view keyword, const CljVal& test);
  // A function value: a nested procedure and the value made from it (binding_forms.cpp).
  void emitFnValue(const Dest& dest, std::span<const CljVal> rest, std::string_view fnName, bool bindSelf);
  bool needsStatements(const CljVal& form);
  bool isTrivial(const CljVal& form);
  void prepare(const CljVal& form);
  void prepareItems(const Elements& items);
  void materialize(const CljVal& form);

  // ---- expressions (expressions.cpp) ----
  void writeExpr(const CljVal& form);
  void writeCall(const CljVal& form);
  void writeFold(const Builtin& builtin, const CljVal& form);
  void writeItems(std::span<const CljVal> items);
  void writeTest(const CljVal& test);
  void writeSymbol(const CljVal& symbol, const CljVal& where);
  void writeQuoted(const CljVal& value);
  void writeLiteral(const CljVal& value);
  // A literal whose value never changes (quoted, or a collection of such
  // literals), memoised per form; writeConstant writes the identifier of
  // its module-level `let`, writeConstructor the expression that builds it
  // (inside a quote when `quoted`).
  bool isConstant(const CljVal& form);
  void writeConstant(const CljVal& form, bool quoted);
  void writeConstructor(const CljVal& form, bool quoted);
  // A vector, map or set with elements evaluated in source order.
  void writeCollection(const CljVal& form);
  // (var name): the var of a top-level name.
  void writeVar(const CljVal& form);
  void writePosition(const CljVal& form);
  bool hasTemp(const CljVal& form) {
    const std::uint32_t* temp = liveTemps == 0 ? nullptr : temps.find(&form);
    return temp != nullptr && *temp != none;
  }

  // ---- static types (static_types.cpp) ----
  StaticType staticType(const CljVal& form);

  // ---- lines of output ----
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
  // Starts the line that gives a value to `dest`.
  void startDestLine(const Dest& dest);
  // A destination that statements can assign: a `declare` becomes a `var`.
  Dest assignable(Dest dest);

  // ---- the module (module.cpp) ----
  std::vector<std::string_view> pieces();
  // Made by pieces(): the head of the module, the function values, the end.
  std::string prefix;
  std::string functionValues;
  std::string suffix;
};

}  // namespace pellux::semantic
