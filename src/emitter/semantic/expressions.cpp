// Expressions: what a form becomes as one Nim expression, from literals and
// names to calls of builtins, of the program's procedures and of function
// values; the conditions of tests; and the quoting family.
#include "emitter/literals.hpp"
#include "emitter/semantic/nim_literals.hpp"
#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"
#include "text/number_text.hpp"

namespace pellux::semantic {

void Translation::writePosition(const CljVal& form) {
  appendIntText(*out, static_cast<std::int64_t>(lines.positionCode(textOffset(form))));
}

void Translation::writeLiteral(const CljVal& value) {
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
    case ckString:
      *out += "rtStr(";
      appendNimString(*out, value.strVal());
      *out += ')';
      return;
    case ckKeyword:
      *out += "rtKeyword(";
      appendNimString(*out, value.kwName());
      *out += ')';
      return;
    default: return;
  }
}

void Translation::writeQuoted(const CljVal& value) {
  switch (value.kind) {
    case ckSymbol:
      *out += "rtSymbol(";
      appendNimString(*out, value.symName());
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
      if (const SpecialForm* special = specialFormOf(form); special != nullptr && special->expression != nullptr) {
        return special->expression(*this, form);
      }
      return writeCall(form);
    default: return writeLiteral(form);
  }
}

void Translation::writeCall(const CljVal& form) {
  const auto items = form.items();
  const CljVal& head = items[0];
  const auto args = items.subspan(1);
  if (head.kind == ckSymbol) {
    const Resolved resolved = resolve(head);
    if (resolved.kind == Resolved::builtinName) {
      const Builtin& builtin = *resolved.builtin;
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

// The Nim condition for a test form: a bool fast path for comparisons and
// numeric tests, `not` of a test, or the truth of its value.
void Translation::writeTest(const CljVal& test) {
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

// ---- quoting ------------------------------------------------------------------

namespace {

void writeQuote(Translation& t, const CljVal& form) {
  if (form.items().size() != 2) fail(form, "quote requires exactly 1 argument");
  t.writeQuoted(form.items()[1]);
}

constexpr SpecialForm forms[] = {
    {.name = "quote", .expression = writeQuote},
};

}  // namespace

constinit const std::span<const SpecialForm> quoteForms = forms;

}  // namespace pellux::semantic
