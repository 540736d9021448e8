// The emission rules and their dispatch table, in the order of the table:
// operators, printing, definitions and functions, local bindings,
// conditionals, sequencing, quoting, and calls for every other head.
#include "emitter/reference/forms.hpp"

#include <array>
#include <string>
#include <string_view>

#include "emitter/literals.hpp"
#include "text/number_text.hpp"

namespace pellux {

namespace {

// What a vector's items stand between.
constexpr std::string_view vectorOpener = "@[";
constexpr std::string_view vectorCloser = "]";

// Beginnings of a `let` body form's stripped text that need no "discard ".
constexpr std::array<std::string_view, 2> statementBeginnings = {"echo ", "discard "};

bool isOperatorName(std::string_view name) {
  if (name.size() != 1) return false;
  switch (name[0]) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '=':
    case '<':
    case '>': return true;
    default: return false;
  }
}

bool isOperatorForm(const CljVal& value) {
  if (value.kind != ckList || value.items().empty()) return false;
  const CljVal& head = value.items().front();
  return head.kind == ckSymbol && isOperatorName(head.symName());
}

void putMangled(Output& out, const CljVal& symbol) {
  const std::string_view name = symbol.symName();
  out.putWritten(mangledMost(name.size()), [&](char* at) { return writeMangled(at, name); });
}

// The separator is a literal, so that its bytes are stored directly rather
// than copied by a call.
template <std::size_t N>
void emitJoined(Output& out, std::span<const CljVal> items, int indent, const char (&separator)[N]) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.put(std::string_view(separator, N - 1));
    emitExpr(out, items[i], indent);
  }
}

// A rule of the dispatch table: the form's items, its indent and the offset
// its own errors report.
using FormRule = void (*)(Output&, std::span<const CljVal>, int, std::uint32_t);

void emitOperator(Output& out, std::span<const CljVal> items, int indent, std::uint32_t offset) {
  const std::string_view name = items[0].symName();
  if (items.size() < 3) throw EmitterError(std::string(name) + " requires at least 2 arguments", offset);
  // The operator between operands, with its spaces: "==" for "=", every
  // other name as it is.
  const char op = name[0];
  out.putIndent(indent);
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (i > 1) {
      if (op == '=') {
        out.put(" == ");
      } else {
        const char between[] = {' ', op, ' '};
        out.put(std::string_view(between, sizeof between));
      }
    }
    // An operator operand keeps the grouping of the source, whatever Nim's
    // precedence would make of the bare chain.
    const bool group = isOperatorForm(items[i]);
    if (group) out.put('(');
    emitExpr(out, items[i], indent);
    if (group) out.put(')');
  }
}

void emitPrintln(Output& out, std::span<const CljVal> items, int indent, std::uint32_t offset) {
  if (items.size() < 2) throw EmitterError("println requires at least 1 argument", offset);
  out.putIndent(indent);
  out.put("echo ");
  emitJoined(out, items.subspan(1), indent, ", ");
}

void emitCall(Output& out, std::span<const CljVal> items, int indent, std::uint32_t) {
  out.putIndent(indent);
  putMangled(out, items[0]);
  out.put("(");
  emitJoined(out, items.subspan(1), indent, ", ");
  out.put(")");
}

// The name of a definition: a symbol, or the rule's message.
const CljVal& definedName(const CljVal& name, const char* message) {
  if (name.kind != ckSymbol) throw EmitterError(message, name.offset);
  return name;
}

// `defn` and `fn`: "proc", the name when there is one, the parameters typed
// as integers and the body one level deeper. All parameters are checked
// before any body form is emitted, so a bad parameter is reported even when
// the body would fail too.
void emitProc(Output& out, std::string_view rule, const CljVal* name, const CljVal& params,
              std::span<const CljVal> body, int indent) {
  if (params.kind != ckVector) throw EmitterError(std::string(rule) + " params must be a vector", params.offset);
  for (const CljVal& param : params.items()) {
    if (param.kind != ckSymbol) throw EmitterError(std::string(rule) + " params must be symbols", param.offset);
  }
  out.putIndent(indent);
  out.put("proc");
  if (name) {
    out.put(' ');
    putMangled(out, *name);
  }
  out.put("(");
  const std::span<const CljVal> names = params.items();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out.put(", ");
    putMangled(out, names[i]);
    out.put(": int");
  }
  out.put("): int =\n");
  emitBlock(out, body, indent + 1);
}

void emitDef(Output& out, std::span<const CljVal> items, int indent, std::uint32_t offset) {
  if (items.size() != 3) throw EmitterError("def requires exactly 2 arguments", offset);
  const CljVal& name = definedName(items[1], "def name must be a symbol");
  out.putIndent(indent);
  out.put("let ");
  putMangled(out, name);
  out.put(" = ");
  emitExpr(out, items[2], indent);
}

void emitDefn(Output& out, std::span<const CljVal> items, int indent, std::uint32_t offset) {
  if (items.size() < 4) throw EmitterError("defn requires name, params, and body", offset);
  const CljVal& name = definedName(items[1], "defn name must be a symbol");
  emitProc(out, "defn", &name, items[2], items.subspan(3), indent);
}

void emitFn(Output& out, std::span<const CljVal> items, int indent, std::uint32_t offset) {
  if (items.size() < 3) throw EmitterError("fn requires params and body", offset);
  emitProc(out, "fn", nullptr, items[1], items.subspan(2), indent);
}

void emitLet(Output& out, std::span<const CljVal> items, int indent, std::uint32_t offset) {
  if (items.size() < 3) throw EmitterError("let requires bindings and body", offset);
  if (items[1].kind != ckVector) throw EmitterError("let bindings must be a vector", items[1].offset);
  const std::span<const CljVal> bindings = items[1].items();
  if (bindings.size() % 2 != 0) {
    throw EmitterError("let bindings must have even number of elements", items[1].offset);
  }
  out.putIndent(indent);
  out.put("block:\n");
  out.putIndent(indent + 1);
  out.put("let");
  for (std::size_t i = 0; i < bindings.size(); i += 2) {
    const CljVal& name = bindings[i];
    if (name.kind != ckSymbol) throw EmitterError("let binding name must be a symbol", name.offset);
    out.put("\n");
    out.putIndent(indent + 2);
    putMangled(out, name);
    out.put(" = ");
    // Values are written at level 0 so that a binding reads the same at any
    // depth; only their first line lands under the binding's indentation.
    out.beginTrimmed();
    emitExpr(out, bindings[i + 1], 0);
    out.endTrimmed();
  }
  const std::span<const CljVal> body = items.subspan(2);
  for (std::size_t i = 0; i < body.size(); ++i) {
    out.put("\n");
    out.putIndent(indent + 1);
    // A value in statement position must be discarded in Nim; the last form
    // is the block's value.
    if (i + 1 == body.size()) {
      out.beginTrimmed();
    } else {
      out.beginTrimmed(statementBeginnings, "discard ");
    }
    emitExpr(out, body[i], indent + 1);
    out.endTrimmed();
  }
}

void emitIf(Output& out, std::span<const CljVal> items, int indent, std::uint32_t offset) {
  if (items.size() < 3 || items.size() > 4) {
    throw EmitterError("if requires condition, then, and optional else", offset);
  }
  out.putIndent(indent);
  out.put("if ");
  emitExpr(out, items[1], indent);
  out.put(":\n");
  out.putIndent(indent + 1);
  emitExpr(out, items[2], indent + 1);
  if (items.size() == 4) {
    out.put("\n");
    out.putIndent(indent);
    out.put("else:\n");
    out.putIndent(indent + 1);
    emitExpr(out, items[3], indent + 1);
  }
}

void emitDo(Output& out, std::span<const CljVal> items, int indent, std::uint32_t) {
  if (items.size() == 1) {
    out.putIndent(indent);
    out.put("discard");
    return;
  }
  emitBlock(out, items.subspan(1), indent);
}

void emitQuote(Output& out, std::span<const CljVal> items, int indent, std::uint32_t offset) {
  if (items.size() != 2) throw EmitterError("quote requires exactly 1 argument", offset);
  const CljVal& quoted = items[1];
  switch (quoted.kind) {
    case ckSymbol:
      out.putIndent(indent);
      out.put("cljSymbol(\"");
      out.put(quoted.symName());
      out.put("\")");
      break;
    case ckList:
    case ckVector:
      // The elements are ordinary expressions, not quoted again.
      out.putIndent(indent);
      out.put(quoted.kind == ckList ? "cljList(@[" : "cljVector(@[");
      emitJoined(out, quoted.items(), indent, ", ");
      out.put("])");
      break;
    default: emitExpr(out, quoted, indent);
  }
}

// The dispatch table. Every other name is an ordinary call; most heads are
// such names, so the switch on the length settles almost all of them before
// any byte is compared.
FormRule ruleFor(std::string_view head) {
  switch (head.size()) {
    case 1: return isOperatorName(head) ? emitOperator : emitCall;
    case 2:
      if (head == "fn") return emitFn;
      if (head == "if") return emitIf;
      if (head == "do") return emitDo;
      return emitCall;
    case 3:
      if (head == "def") return emitDef;
      if (head == "let") return emitLet;
      return emitCall;
    case 4: return head == "defn" ? emitDefn : emitCall;
    case 5: return head == "quote" ? emitQuote : emitCall;
    case 7: return head == "println" ? emitPrintln : emitCall;
    default: return emitCall;
  }
}

}  // namespace

void emitExpr(Output& out, const CljVal& value, int indent) {
  if (value.kind == ckList && !value.items().empty()) {
    emitSpecialForm(out, value.items(), indent, value.offset);
    return;
  }
  out.putIndent(indent);
  switch (value.kind) {
    case ckNil: out.put("nil"); break;
    case ckBool: out.put(boolText(value.boolVal())); break;
    case ckInt: out.putAppended([&](TextBuffer& text) { appendIntText(text, value.intVal()); }); break;
    case ckFloat: out.putAppended([&](TextBuffer& text) { appendFloatLiteral(text, value.floatVal()); }); break;
    case ckString: {
      const std::string_view text = value.strVal();
      out.putWritten(stringLiteralMost(text.size()), [&](char* at) { return writeStringLiteral(at, text); });
      break;
    }
    case ckKeyword:
      out.put("cljKeyword(\"");
      out.put(value.kwName());
      out.put("\")");
      break;
    case ckSymbol: putMangled(out, value); break;
    case ckList: out.put("cljList(@[])"); break;
    case ckVector:
      out.put(vectorOpener);
      emitJoined(out, value.items(), indent, ", ");
      out.put(vectorCloser);
      break;
    case ckMap: throw EmitterError("Maps not yet supported in emitter", value.offset);
    // Only the reader of build and exec makes these.
    case ckSet:
    case ckChar:
    case ckBigInt:
    case ckRatio:
    case ckBigDec:
    case ckRegex: throw EmitterError(std::string(kindName(value.kind)) + " not supported in emitter", value.offset);
  }
}

void emitSpecialForm(Output& out, std::span<const CljVal> items, int indent, std::uint32_t offset) {
  const CljVal& head = items[0];
  if (head.kind != ckSymbol) {
    throw EmitterError("List head must be a symbol, got " + std::string(kindName(head.kind)), offset);
  }
  ruleFor(head.symName())(out, items, indent, offset);
}

void emitBlock(Output& out, std::span<const CljVal> body, int indent) { emitJoined(out, body, indent, "\n"); }

}  // namespace pellux
