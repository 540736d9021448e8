// The state of one semantic translation and the operations its rules share.
//
// The translation takes the core forms that macro expansion leaves (see
// macros/expander.hpp). Every form is translated towards a destination: its
// value is assigned to a variable, declared as a new `let`, or discarded.
// Forms that Nim can only express as statements (`if`, `let*`, `loop*`,
// `fn*`, `try`...) are written as statements that assign the destination;
// everything else is one Nim expression. A destination in tail position of
// a loop or a function that recur goes back to knows that loop: after its
// value, control leaves the loop, and only there may recur stand. When an argument of a call needs statements,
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
#include <functional>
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
#include "emitter/semantic/macros/expansion.hpp"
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

using macros::headName;

// The name after "clojure.core/" in a qualified name, or "" for another.
inline std::string_view clojureCoreMember(std::string_view name) {
  constexpr std::string_view prefix = "clojure.core/";
  return name.size() > prefix.size() && name.starts_with(prefix) ? name.substr(prefix.size()) : std::string_view();
}

// What `and` and `or` expand to, (let* [and__N x] (if and__N y and__N)) and
// (let* [or__N x] (if or__N or__N y)), with `isAnd` telling which and the
// operands x and y; y cannot name the local, which the macros made
// (expressions.cpp).
bool isAndOr(const CljVal& form, bool& isAnd, const CljVal*& x, const CljVal*& y);

// The runtime's short name of the exception class that a name written in a
// program names ("Exception", "java.lang.Exception"), or "" (error_forms.cpp).
std::string_view findThrowableClass(std::string_view written);

// Whether a name written in a program names the class `fullName`: in full,
// or without "java.lang." for that package's classes (host_classes.cpp).
bool namesClass(std::string_view written, std::string_view fullName);

// The class that a name written in a program names, as rtClassValue takes
// it: an exception's short name ("ArithmeticException") or any other class's
// full name ("java.lang.String"); "" for none (host_classes.cpp).
std::string_view findClassValue(std::string_view written);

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

struct RecurTarget;

struct Dest {
  DestKind kind = DestKind::discard;
  std::string ident;
  // In tail position of this loop (or function): after the value, control
  // leaves it; recur here goes back to its head.
  const RecurTarget* tail = nullptr;
  // In tail position of a try's body, which recur may not cross.
  bool inTry = false;
};

// The head that recur goes back to: the Nim variables it gives new values,
// in order, and the block that a value in tail position leaves.
struct RecurTarget {
  std::vector<std::string> locals;
  std::string label;
};

// The arities of a function defined at the top level as a procedure per
// arity: the fixed counts, and the variadic one's fixed count.
struct FnShape {
  std::string name;  // as messages name it, "user/f"
  std::vector<int> fixed;
  int variadic = -1;
  std::string variadicIdent;  // its procedure
  bool takes(std::size_t count) const;
  // Bit k for each fixed arity of k arguments, as the runtime takes them.
  std::uint64_t fixedMask() const;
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
    std::string ident;  // the procedures (staticFn) or the module variable
    FnShape shape;      // staticFn
    // What the survey found: how the name is defined over the whole program.
    int definitions = 0;
    bool onlyFunctions = true;  // each definition a def of a fn*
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
  // The namespace that names the program's vars and functions: `user`
  // until an in-ns (from ns) names another.
  std::string currentNamespace = "user";
  // What require gave: an alias's library, and the library of each name
  // referred from one.
  std::unordered_map<std::string, std::string> aliases;
  std::unordered_map<std::string, std::string> referred;
  // The libraries loaded so far: those clojure.main loads before a script,
  // then each one required. A name qualified by another clojure library
  // resolves to nothing, as it does in Clojure (Math/abs and the other
  // host names are always there).
  std::vector<std::string> loadedLibraries = {"clojure.core", "clojure.string", "clojure.walk", "clojure.edn",
                                              "clojure.java.io"};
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
  FormMemo<bool> ownRecurMemo;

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
  // Where each top-level form begins in `body`: a long body is cut there
  // into procedures of its own.
  std::vector<std::size_t> formStarts;
  std::string* out = &body;
  int indent = 1;

  // ---- the survey and the names (survey.cpp) ----
  void surveyForm(const CljVal& form, const std::function<bool(const CljVal&)>& isFunction);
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
    enum Kind { localName, globalName, builtinName, classValue, namespaceValue, coreVarValue } kind;
    const std::string* ident = nullptr;
    const Global* global = nullptr;
    const Builtin* builtin = nullptr;
    std::uint32_t globalIndex = none;
    std::string_view className = {};  // the runtime's short name of an exception class
    std::string_view coreVar = {};    // the runtime's variable of a dynamic var of clojure.core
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
  // `name` qualified by the current namespace, as messages name vars.
  std::string qualified(std::string_view name) const { return currentNamespace + "/" + std::string(name); }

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
  // What closes the giving of a value to `dest`: leaving the loop whose
  // tail it is.
  void endValue(const Dest& dest);
  // The value of a Nim expression text given to `dest`.
  void giveText(const Dest& dest, std::string_view text);
  // The forms of a body with the last one's value to `dest`, the body of a
  // loop or function `target` goes back to: its locals are already bound.
  void emitLoopBody(std::span<const CljVal> body, const Dest& dest, RecurTarget& target);
  // Whether a body holds a recur that goes back to its own head (not one
  // of a loop or function inside it).
  bool hasOwnRecur(std::span<const CljVal> body);
  bool hasOwnRecur(const CljVal& form);
  bool needsStatements(const CljVal& form);
  bool isTrivial(const CljVal& form);
  void prepare(const CljVal& form);
  void prepareItems(const Elements& items);
  void materialize(const CljVal& form);

  // ---- expressions (expressions.cpp) ----
  void writeExpr(const CljVal& form);
  void writeCall(const CljVal& form);
  void writeHostConstantCall(const CljVal& head, std::span<const CljVal> args, const CljVal& form);
  void writeFold(const Builtin& builtin, const CljVal& form);
  void writeStaticCall(const Global& global, std::span<const CljVal> args);
  void writeBuiltinCall(const Builtin& builtin, std::span<const CljVal> args, const CljVal& form);
  void writeItems(std::span<const CljVal> items);
  void writeTest(const CljVal& test);
  // Whether a test is written as one Nim condition, with no statements
  // before it.
  bool isSimpleTest(const CljVal& test);
  void writeSymbol(const CljVal& symbol, const CljVal& where);
  void writeQuoted(const CljVal& value);
  void writeLiteral(const CljVal& value);
  // A literal whose value never changes (quoted, or a collection of such
  // literals), memoised per form; writeConstant writes the identifier of
  // its module-level `let`, writeConstructor the expression that builds it
  // (inside a quote when `quoted`).
  bool isConstant(const CljVal& form);
  std::function<bool(const CljVal&)> constantTest() {
    return [this](const CljVal& form) { return isConstant(form); };
  }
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

  // ---- functions (fn_forms.cpp) ----
  // The Nim identifiers of the locals in scope that the forms use, each
  // once, in the order of first use: what a function made there captures.
  std::vector<std::string> capturedLocals(std::span<const CljVal> forms);
  // `procIdent` as a nested procedure taking the arguments as one array,
  // for the arities of a fn* form; returns the Nim expression of the
  // function value made from it, named `name`.
  std::string emitFnProc(const CljVal& fnForm, const std::string& procIdent, std::string_view name);
  // A function's arities, checked: each `([params*] body*)` after the name.
  std::span<const CljVal> aritiesOf(const CljVal& fnForm) const;

  // ---- static types (static_types.cpp) ----
  StaticType staticType(const CljVal& form);
  // The types loop* gives its locals: each init's primitive type, boxed
  // where a recur of the loop gives that local a value of another type.
  std::vector<StaticType> loopTypes(const CljVal& form);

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
  // Made by pieces(): the head of the module, the function values, a long
  // body cut into procedures, the end.
  std::string prefix;
  std::string functionValues;
  std::string bodyParts;
  std::string suffix;
  void appendBodyParts();
};

}  // namespace pellux::semantic
