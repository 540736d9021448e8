// Expressions: what a form becomes as one Nim expression, from literals and
// names to calls of builtins, of the program's procedures and of function
// values; the conditions of tests; and the quoting family.
#include <algorithm>

#include "emitter/literals.hpp"
#include "emitter/semantic/literal_data.hpp"
#include "emitter/semantic/nim_literals.hpp"
#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"
#include "reader/literal_keys.hpp"
#include "text/number_text.hpp"

namespace pellux::semantic {

void Translation::writePosition(const CljVal& form) {
  appendNimPosition(*out, lines.positionCode(textOffset(form)));
}

// ---- literals --------------------------------------------------------------------

// Nil, booleans, numbers held inline and characters cost nothing to build,
// and are written where they are used; every other literal is built once,
// when the module starts.
namespace {

// What a key of a map or set literal stands for once evaluated: a quoted
// form is its datum. The reader has refused keys written alike; keys
// written apart ([1] and '(1)) can still be equal values.
const CljVal& evaluatedKey(const CljVal& form) {
  if (form.kind == ckList && form.items().size() == 2 && headName(form) == "quote") return form.items()[1];
  return form;
}

// Clojure's compiler builds an empty collection when the form runs, as it
// builds a call; any other constant is a literal, made when compiled.
bool isEmptyCollection(const CljVal& datum) {
  return (datum.kind == ckList || datum.kind == ckVector || datum.kind == ckSet) ? datum.items().empty()
         : datum.kind == ckMap                                                  ? datum.pairs().empty()
                                                                                : false;
}

// The keys of a map literal, or the elements of a set literal, as values:
// all of them, or only those the compiler takes as literals.
std::vector<CljVal> evaluatedKeys(const CljVal& form, bool literalsOnly, const std::function<bool(const CljVal&)>& isConstant) {
  std::vector<CljVal> keys;
  const Elements elements(form);
  const std::size_t step = form.kind == ckMap ? 2 : 1;
  for (std::size_t i = 0; i < elements.size(); i += step) {
    const CljVal& key = elements[i];
    if (!isConstant(key)) continue;
    const CljVal& datum = evaluatedKey(key);
    if (literalsOnly && isEmptyCollection(datum)) continue;
    keys.push_back(datum);
  }
  return keys;
}

bool hasEqualKeys(const std::vector<CljVal>& keys) {
  clojure::Duplicate duplicate;
  return clojure::findDuplicate(keys, false, duplicate);
}

bool isImmediate(const CljVal& value) {
  return value.kind == ckNil || value.kind == ckBool || value.kind == ckInt || value.kind == ckFloat ||
         value.kind == ckChar;
}

void writeTextConstructor(std::string& out, std::string_view proc, std::string_view text) {
  out += proc;
  out += '(';
  appendNimString(out, text);
  out += ')';
}

}  // namespace

void Translation::writeLiteral(const CljVal& value) {
  if (isImmediate(value)) return writeConstructor(value, false);
  writeConstant(value, false);
}

bool Translation::isConstant(const CljVal& form) {
  switch (form.kind) {
    case ckSymbol: return false;
    case ckList: return form.items().empty() || (headName(form) == "quote" && form.items().size() == 2);
    case ckVector:
    case ckSet:
    case ckMap: break;
    default: return true;
  }
  if (const bool* known = constantMemo.find(&form)) return *known;
  const Elements elements(form);
  bool constant = true;
  for (std::size_t i = 0; i < elements.size() && constant; ++i) constant = isConstant(elements[i]);
  // Equal keys are an error or a smaller set, which the literal's own
  // construction decides where it is written.
  if (constant && form.kind != ckVector) constant = !hasEqualKeys(evaluatedKeys(form, false, constantTest()));
  constantMemo.add(&form, constant);
  return constant;
}

void Translation::writeConstant(const CljVal& form, bool quoted) {
  std::string* const target = out;
  std::string text;
  out = &text;
  // A large one as one string the runtime builds it from: as the arguments
  // of one call, nim and the C compiler took minutes over 10,000 values.
  if (isDescribable(form, quoted)) {
    appendDescribedLiteral(text, form, quoted);
  } else {
    writeConstructor(form, quoted);
  }
  out = target;
  // Each regex literal is a pattern of its own, as in Clojure; equal
  // literals without one can be one value.
  const bool shared = text.find("rtRegex(") == std::string::npos;
  if (shared) {
    if (const auto known = constantIdents.find(text); known != constantIdents.end()) {
      *out += known->second;
      return;
    }
  }
  const std::string ident = names.global("literal");
  constants += "let ";
  constants += ident;
  constants += " = ";
  constants += text;
  constants += '\n';
  *out += ident;
  if (shared) constantIdents.emplace(std::move(text), ident);
}

void Translation::writeConstructor(const CljVal& value, bool quoted) {
  switch (value.kind) {
    case ckNil: *out += "rtNil"; return;
    case ckBool: *out += value.boolVal() ? "rtTrue" : "rtFalse"; return;
    case ckInt:
      *out += "rtInt(";
      appendNimInt(*out, value.intVal());
      *out += ')';
      return;
    case ckFloat:
      *out += "rtFloat(";
      appendFloatLiteral(*out, value.floatVal());
      *out += ')';
      return;
    case ckChar:
      *out += "rtChar(";
      appendIntText(*out, value.charVal());
      *out += ')';
      return;
    case ckString: return writeTextConstructor(*out, "rtStr", value.strVal());
    case ckKeyword: return writeTextConstructor(*out, "rtKeyword", value.kwName());
    case ckSymbol: return writeTextConstructor(*out, "rtSymbol", value.symName());
    case ckBigInt: return writeTextConstructor(*out, "rtBigInt", value.numberText());
    case ckBigDec: return writeTextConstructor(*out, "rtBigDec", value.numberText());
    case ckRegex: return writeTextConstructor(*out, "rtRegex", value.regexSource());
    case ckRatio: {
      const std::string_view text = value.numberText();
      const std::size_t slash = text.find('/');
      *out += "rtRatioLit(";
      appendNimString(*out, text.substr(0, slash));
      *out += ", ";
      appendNimString(*out, text.substr(slash + 1));
      *out += ')';
      return;
    }
    case ckList:
      // Outside a quote, a constant list is () or (quote X).
      if (!quoted && !value.items().empty()) return writeConstructor(value.items()[1], true);
      *out += "rtMakeList([";
      break;
    case ckVector: *out += "rtMakeVector(["; break;
    case ckSet: *out += "rtMakeSet(["; break;
    case ckMap: *out += "rtMakeMap(["; break;
  }
  const Elements elements(value);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i != 0) *out += ", ";
    writeConstructor(elements[i], quoted);
  }
  *out += "])";
}

void Translation::writeQuoted(const CljVal& value) {
  if (isImmediate(value)) return writeConstructor(value, true);
  writeConstant(value, true);
}

void Translation::writeCollection(const CljVal& form) {
  if (isConstant(form)) return writeConstant(form, false);
  // Literal keys that are equal values: Clojure's compiler refuses the map,
  // and makes the set of the distinct ones when all its elements are
  // literals (with an empty collection among them it builds, and checks,
  // the set when the form runs).
  const bool equalLiterals = form.kind != ckVector && hasEqualKeys(evaluatedKeys(form, true, constantTest()));
  if (equalLiterals && form.kind == ckMap) fail(form, "Duplicate constant keys in map");
  const bool allLiterals = form.kind == ckSet && std::ranges::all_of(form.items(), [this](const CljVal& item) {
                             return isConstant(item) && !isEmptyCollection(evaluatedKey(item));
                           });
  switch (form.kind) {
    case ckVector: *out += "rtMakeVector(["; break;
    case ckSet: *out += equalLiterals && allLiterals ? "rtHashSet([" : "rtMakeSet(["; break;
    default: *out += "rtMakeMap(["; break;
  }
  const Elements elements(form);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i != 0) *out += ", ";
    writeExpr(elements[i]);
  }
  *out += ']';
  // Evaluated keys may be equal: the error is the literal's.
  if (form.kind != ckVector) {
    *out += ", ";
    writePosition(form);
  }
  *out += ')';
}

// `where` is the form an unbound name is reported at: the call it heads, or
// the name itself.
void Translation::writeSymbol(const CljVal& symbol, const CljVal& where) {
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
      appendNimString(*out, resolved.builtin->clojureName);
      *out += ')';
      return;
    case Resolved::namespaceValue:
      *out += "rtNamespaceValue(";
      appendNimString(*out, currentNamespace);
      *out += ')';
      return;
    case Resolved::coreVarValue:
      *out += resolved.coreVar;
      return;
    case Resolved::classValue:
      *out += "rtClassValue(";
      appendNimString(*out, resolved.className);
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
        appendNimString(*out, global.clojureName);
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

void Translation::writeItems(std::span<const CljVal> items) {
  bool firstItem = true;
  for (const CljVal& item : items) {
    if (!firstItem) *out += ", ";
    firstItem = false;
    writeExpr(item);
  }
}

void Translation::writeExpr(const CljVal& form) {
  if (std::uint32_t* temp = liveTemps == 0 ? nullptr : temps.find(&form); temp != nullptr && *temp != none) {
    *out += tempIdents[*temp];
    *temp = none;
    --liveTemps;
    return;
  }
  switch (form.kind) {
    case ckSymbol: return writeSymbol(form, form);
    case ckVector:
    case ckSet:
    case ckMap: return writeCollection(form);
    case ckList:
      if (form.items().empty()) return writeConstant(form, false);
      if (const SpecialForm* special = specialFormOf(form); special != nullptr && special->expression != nullptr) {
        return special->expression(*this, form);
      }
      return writeCall(form);
    default: return writeLiteral(form);
  }
}

namespace {

// The procedure of the host's constants' rows (Math/PI, Long/MAX_VALUE).
constexpr std::string_view hostConstantProc = "rtHostConstCall";

}  // namespace

// (Math/PI) reads the static field, as Clojure's compiler takes a call of
// a field with no arguments; with arguments it looks for a method of that
// name, which the classes pellux knows do not have.
void Translation::writeHostConstantCall(const CljVal& head, std::span<const CljVal> args, const CljVal& form) {
  if (args.empty()) return writeSymbol(head, form);
  const std::string_view name = head.symName();
  const std::size_t slash = name.find('/');
  fail(form, "No matching method " + std::string(name.substr(slash + 1)) + " found taking " +
                 std::to_string(args.size()) + " args for class java.lang." + std::string(name.substr(0, slash)));
}

void Translation::writeCall(const CljVal& form) {
  const auto items = form.items();
  const CljVal& head = items[0];
  const auto args = items.subspan(1);
  if (head.kind == ckSymbol) {
    const Resolved resolved = resolve(head);
    if (resolved.kind == Resolved::builtinName && resolved.builtin->nimName == hostConstantProc) {
      return writeHostConstantCall(head, args, form);
    }
    if (resolved.kind == Resolved::builtinName) return writeBuiltinCall(*resolved.builtin, args, form);
    if (resolved.kind == Resolved::globalName && resolved.global->kind == GlobalKind::staticFn &&
        resolved.global->shape.takes(args.size())) {
      return writeStaticCall(*resolved.global, args);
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

// A builtin called with these arguments (`form` the call, for its
// position): by its direct overload for one or two, a primitive path where
// the operands' static types choose one, or its entry over an array.
void Translation::writeBuiltinCall(const Builtin& builtin, std::span<const CljVal> args, const CljVal& form) {
  if (args.size() > 2 && foldsInPairs(builtin.clojureName)) {
    for (const CljVal& arg : args) {
      if (staticType(arg) != StaticType::object) return writeFold(builtin, form);
    }
  }
  std::string_view nimName = builtin.nimName;
  if (args.size() == 2) {
    const std::string_view primitive = primitiveProc(builtin.clojureName, staticType(args[0]), staticType(args[1]));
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
}

// A call of a function defined once, by the procedure of its arity: a
// fixed one if it has one for that count, else the variadic one with the
// arguments past its fixed ones as a seq.
void Translation::writeStaticCall(const Global& global, std::span<const CljVal> args) {
  const FnShape& shape = global.shape;
  if (std::find(shape.fixed.begin(), shape.fixed.end(), static_cast<int>(args.size())) != shape.fixed.end()) {
    *out += global.ident;
    *out += '(';
    writeItems(args);
    *out += ')';
    return;
  }
  const auto fixed = args.first(static_cast<std::size_t>(shape.variadic));
  *out += shape.variadicIdent;
  *out += '(';
  writeItems(fixed);
  if (!fixed.empty()) *out += ", ";
  *out += "rtRestOf([";
  writeItems(args.subspan(fixed.size()));
  *out += "]))";
}

// A call of + - * / max min with more operands, one of them a primitive:
// Clojure inlines it as nested calls of two operands, the first pair
// innermost, and each step picks its overload by the type of the step
// before, so the primitive paths are chosen pair by pair.
void Translation::writeFold(const Builtin& builtin, const CljVal& form) {
  const auto args = form.items().subspan(1);
  std::vector<std::string_view> procs;  // the first pair's first
  StaticType folded = staticType(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) {
    const StaticType pair[] = {folded, staticType(args[i])};
    const std::string_view primitive = primitiveProc(builtin.clojureName, pair[0], pair[1]);
    procs.push_back(primitive.empty() ? builtin.nimName : primitive);
    folded = callType(builtin.clojureName, pair);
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

bool isAndOr(const CljVal& form, bool& isAnd, const CljVal*& x, const CljVal*& y) {
  if (headName(form) != "let*" || form.items().size() != 3) return false;
  const auto bindings = form.items()[1].items();
  const CljVal& body = form.items()[2];
  if (bindings.size() != 2 || headName(body) != "if" || body.items().size() != 4) return false;
  const std::string_view local = bindings[0].symName();
  const bool andLocal = local.starts_with("and__");
  if (!andLocal && !local.starts_with("or__")) return false;
  const auto branches = body.items();
  auto isLocal = [local](const CljVal& item) { return item.kind == ckSymbol && item.symName() == local; };
  if (!isLocal(branches[1])) return false;
  isAnd = andLocal;
  x = &bindings[1];
  y = andLocal ? &branches[2] : &branches[3];
  return andLocal ? isLocal(branches[3]) : isLocal(branches[2]);
}

bool Translation::isSimpleTest(const CljVal& test) {
  bool isAnd = false;
  const CljVal* x = nullptr;
  const CljVal* y = nullptr;
  if (isAndOr(test, isAnd, x, y)) return isSimpleTest(*x) && isSimpleTest(*y);
  return !needsStatements(test);
}

// The Nim condition for a test form: a bool fast path for comparisons and
// numeric tests, `not` of a test, Nim's and and or for those of Clojure
// whose operands need no statements, or the truth of its value.
void Translation::writeTest(const CljVal& test) {
  bool isAnd = false;
  const CljVal* x = nullptr;
  const CljVal* y = nullptr;
  if (isAndOr(test, isAnd, x, y) && isSimpleTest(*x) && isSimpleTest(*y)) {
    *out += '(';
    writeTest(*x);
    *out += isAnd ? " and " : " or ";
    writeTest(*y);
    *out += ')';
    return;
  }
  if (test.kind == ckList && !test.items().empty() && test.items()[0].kind == ckSymbol && !hasTemp(test) &&
      specialFormOf(test) == nullptr) {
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
              primitiveBoolProc(builtin.clojureName, staticType(args[0]), staticType(args[1]));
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

// ---- quoting and vars ------------------------------------------------------------

// The var is one object per name, as in Clojure, and reads the name's
// current value each time it is dereferenced.
void Translation::writeVar(const CljVal& name) {
  const std::uint32_t index = symbolOf(name);
  const Symbol& known = lookedUp(index);
  std::string text = "rtVar(";
  if (known.global != none && isRegistered(known.global)) {
    const Global& global = survey.globals[known.global];
    appendNimString(text, qualified(global.clojureName));
    text += ", proc (): RtVal = ";
    text += global.kind == GlobalKind::staticFn ? valueIdentOf(known.global) : global.ident;
  } else if (known.builtin != nullptr) {
    appendNimString(text, "clojure.core/" + std::string(known.builtin->clojureName));
    text += ", proc (): RtVal = rtBuiltin(";
    appendNimString(text, known.builtin->clojureName);
    text += ')';
  } else {
    fail(name, "Unable to resolve var: " + std::string(name.symName()) + " in this context");
  }
  text += ')';
  if (const auto existing = constantIdents.find(text); existing != constantIdents.end()) {
    *out += existing->second;
    return;
  }
  const std::string ident = names.global(std::string(name.symName()) + "-var");
  constants += "let ";
  constants += ident;
  constants += " = ";
  constants += text;
  constants += '\n';
  *out += ident;
  constantIdents.emplace(std::move(text), ident);
}

// ---- quoting ------------------------------------------------------------------

namespace {

void writeQuote(Translation& t, const CljVal& form) {
  if (form.items().size() != 2)
    fail(form, "Wrong number of args (" + std::to_string(form.items().size() - 1) + ") passed to quote");
  t.writeQuoted(form.items()[1]);
}

void writeVarForm(Translation& t, const CljVal& form) {
  if (form.items().size() != 2 || form.items()[1].kind != ckSymbol) fail(form, "var requires exactly 1 symbol");
  t.writeVar(form.items()[1]);
}

constexpr SpecialForm forms[] = {
    {.name = "quote", .expression = writeQuote, .dataItems = true},
    {.name = "var", .expression = writeVarForm, .dataItems = true},
};

}  // namespace

constinit const std::span<const SpecialForm> quoteForms = forms;

}  // namespace pellux::semantic
