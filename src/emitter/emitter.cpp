#include "emitter/emitter.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pellux {

namespace {

// The bytes that stripping removes from either end of a text.
constexpr bool isStripSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::uint64_t positionOf(const CljVal& value) {
  return value.offset == noOffset ? PelluxError::noPosition : value.offset;
}

// Indentation is copied from a run of spaces rather than filled byte by byte.
void appendSpaces(std::string& out, std::size_t count) {
  static constexpr std::string_view spaces =
      "                                                                "
      "                                                                ";
  if (count <= spaces.size()) {
    out.append(spaces.data(), count);
    return;
  }
  while (count > spaces.size()) {
    out.append(spaces);
    count -= spaces.size();
  }
  out.append(spaces.data(), count);
}

// The one buffer a whole emission writes into.
//
// Several rules place a sub-form's text stripped of surrounding whitespace,
// sometimes behind a word ("discard ") that depends on how the stripped text
// begins. Stripping or prefixing after the fact would move the sub-form's
// whole text, and with nested `let`s that is quadratic in the depth. Instead
// the buffer is told before the sub-form is written: it drops the leading
// whitespace as it arrives, holds back the first few bytes until it can tell
// whether one of the given beginnings is there, writes the word or not, and
// afterwards trims only the trailing whitespace, which is at the end anyway.
//
// A trimmed region never starts while another is still undecided: a region
// inside another is always opened by a `let` after it has written "block:",
// and those bytes have already decided any region around it.
class Output {
 public:
  explicit Output(std::string& buffer) : buffer_(buffer) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void put(std::string_view text) {
    if (mode_ == Mode::plain) {
      buffer_.append(text);
    } else {
      putFiltered(text);
    }
  }
  void put(char c) { put(std::string_view(&c, 1)); }

  // The indentation prefix of a level: two spaces per level.
  void putIndent(int level) {
    if (level <= 0) return;
    const std::size_t width = 2 * static_cast<std::size_t>(level);
    if (mode_ == Mode::plain) {
      appendSpaces(buffer_, width);
    } else if (mode_ == Mode::deciding) {
      std::size_t fed = 0;
      while (fed < width && mode_ == Mode::deciding) {
        feed(' ');
        ++fed;
      }
      appendSpaces(buffer_, width - fed);
    }
    // While leading whitespace is dropped, an indentation is dropped whole.
  }

  // Text produced by one of the shared appenders; it goes straight into the
  // buffer unless a region is still looking at its first bytes.
  template <typename Append>
  void putWith(Append append) {
    if (mode_ == Mode::plain) {
      append(buffer_);
    } else {
      std::string scratch;
      append(scratch);
      putFiltered(scratch);
    }
  }

  // What follows, up to endTrimmed(), is placed without surrounding whitespace.
  void beginTrimmed() {
    mode_ = Mode::dropLeading;
    decides_ = false;
    contentStart_ = buffer_.size();
  }

  // As beginTrimmed(), and `fallback` goes in front of the stripped text unless
  // it begins with one of `beginnings`. None of `beginnings` may be a prefix of
  // another.
  void beginTrimmed(std::span<const std::string_view> beginnings, std::string_view fallback) {
    mode_ = Mode::dropLeading;
    decides_ = true;
    beginnings_ = beginnings;
    fallback_ = fallback;
  }

  void endTrimmed() {
    // Still undecided at the end means no beginning was found: an empty text,
    // a part of a beginning, or a beginning that ends in a space with nothing
    // after it but whitespace, which stripping removes.
    if (decides_ && mode_ != Mode::plain) settle(false);
    mode_ = Mode::plain;
    while (buffer_.size() > contentStart_ && isStripSpace(buffer_.back())) buffer_.pop_back();
  }

 private:
  enum class Mode { plain, dropLeading, deciding };

  void putFiltered(std::string_view text) {
    std::size_t i = 0;
    if (mode_ == Mode::dropLeading) {
      while (i < text.size() && isStripSpace(text[i])) ++i;
      if (i == text.size()) return;
      mode_ = decides_ ? Mode::deciding : Mode::plain;
      pending_.clear();
      waitingForMore_ = false;
    }
    while (i < text.size() && mode_ == Mode::deciding) feed(text[i++]);
    if (i < text.size()) buffer_.append(text.substr(i));
  }

  // One more byte of an undecided region's stripped text.
  void feed(char c) {
    pending_ += c;
    if (waitingForMore_) {
      if (!isStripSpace(c)) settle(true);
      return;
    }
    bool possible = false;
    for (std::string_view beginning : beginnings_) {
      if (pending_ == beginning) {
        // A beginning that ends in a space only counts when something other
        // than whitespace follows it, since stripping would cut that space.
        if (isStripSpace(beginning.back())) {
          waitingForMore_ = true;
        } else {
          settle(true);
        }
        return;
      }
      if (beginning.starts_with(pending_)) possible = true;
    }
    if (!possible) settle(false);
  }

  void settle(bool found) {
    if (!found) buffer_.append(fallback_);
    contentStart_ = buffer_.size();
    buffer_.append(pending_);
    pending_.clear();
    mode_ = Mode::plain;
  }

  std::string& buffer_;
  Mode mode_ = Mode::plain;
  bool decides_ = false;
  std::span<const std::string_view> beginnings_;
  std::string_view fallback_;
  std::size_t contentStart_ = 0;  // trailing trimming stops here
  std::string pending_;           // held-back first bytes of a deciding region
  bool waitingForMore_ = false;
};

// Beginnings of a `let` body form's stripped text that need no "discard ".
constexpr std::array<std::string_view, 2> statementBeginnings = {"echo ", "discard "};
// Beginnings of a main-block entry that need no "echo " or "discard ".
constexpr std::array<std::string_view, 3> entryBeginnings = {"echo ", "discard ", "block:"};

void appendStringLiteral(std::string& out, std::string_view text) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  out += '"';
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool plain = byte >= 0x20 && byte != 0x7F && byte != '"' && byte != '\\';
    if (plain) continue;
    out.append(text, runStart, i - runStart);
    runStart = i + 1;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Other control bytes would be invisible or break the line in the
        // module; an escape keeps the literal denoting the same bytes.
        out += "\\x";
        out += hexDigits[byte >> 4];
        out += hexDigits[byte & 0xF];
    }
  }
  out.append(text, runStart, text.size() - runStart);
  out += '"';
}

// Nim has no literal for these values, only these constants.
void appendNumberText(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value > 0 ? "Inf" : "NegInf";
  } else {
    appendFloatText(out, value);
  }
}

bool isOperatorName(std::string_view name) {
  return name.size() == 1 && std::string_view("+-*/=<>").find(name[0]) != std::string_view::npos;
}

bool isOperatorForm(const CljVal& value) {
  if (value.kind != ckList || value.items().empty()) return false;
  const CljVal& head = value.items().front();
  return head.kind == ckSymbol && isOperatorName(head.symName());
}

void emitValue(Output& out, const CljVal& value, int indent);
void emitForm(Output& out, std::span<const CljVal> items, int indent, std::uint64_t position);

void emitJoined(Output& out, std::span<const CljVal> items, int indent, std::string_view separator) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.put(separator);
    emitValue(out, items[i], indent);
  }
}

void emitValue(Output& out, const CljVal& value, int indent) {
  if (value.kind == ckList && !value.items().empty()) {
    emitForm(out, value.items(), indent, positionOf(value));
    return;
  }
  if (value.kind == ckMap) throw EmitterError("Maps not yet supported in emitter", positionOf(value));
  out.putIndent(indent);
  switch (value.kind) {
    case ckNil: out.put("nil"); break;
    case ckBool: out.put(boolText(value.boolVal())); break;
    case ckInt: out.putWith([&](std::string& s) { appendIntText(s, value.intVal()); }); break;
    case ckFloat: out.putWith([&](std::string& s) { appendNumberText(s, value.floatVal()); }); break;
    case ckString: out.putWith([&](std::string& s) { appendStringLiteral(s, value.strVal()); }); break;
    case ckKeyword:
      out.put("cljKeyword(\"");
      out.put(value.kwName());
      out.put("\")");
      break;
    case ckSymbol: out.putWith([&](std::string& s) { appendMangled(s, value.symName()); }); break;
    case ckList: out.put("cljList(@[])"); break;
    case ckVector:
      out.put("@[");
      emitJoined(out, value.items(), indent, ", ");
      out.put("]");
      break;
    case ckMap: break;  // rejected above
  }
}

// A rule of the dispatch table: the form's items, its indent and the position
// its own errors report.
using FormRule = void (*)(Output&, std::span<const CljVal>, int, std::uint64_t);

void emitOperator(Output& out, std::span<const CljVal> items, int indent, std::uint64_t position) {
  const std::string_view name = items[0].symName();
  if (items.size() < 3) throw EmitterError(std::string(name) + " requires at least 2 arguments", position);
  const std::string_view op = name == "=" ? "==" : name;
  out.putIndent(indent);
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (i > 1) {
      out.put(' ');
      out.put(op);
      out.put(' ');
    }
    // An operator operand keeps the grouping of the source, whatever Nim's
    // precedence would make of the bare chain.
    const bool group = isOperatorForm(items[i]);
    if (group) out.put('(');
    emitValue(out, items[i], indent);
    if (group) out.put(')');
  }
}

void emitPrintln(Output& out, std::span<const CljVal> items, int indent, std::uint64_t position) {
  if (items.size() < 2) throw EmitterError("println requires at least 1 argument", position);
  out.putIndent(indent);
  out.put("echo ");
  emitJoined(out, items.subspan(1), indent, ", ");
}

void emitCall(Output& out, std::span<const CljVal> items, int indent, std::uint64_t) {
  out.putIndent(indent);
  out.putWith([&](std::string& s) { appendMangled(s, items[0].symName()); });
  out.put("(");
  emitJoined(out, items.subspan(1), indent, ", ");
  out.put(")");
}

void emitBody(Output& out, std::span<const CljVal> body, int indent) {
  emitJoined(out, body, indent, "\n");
}

// Every generated function takes and returns integers.
void emitTypedParams(Output& out, std::span<const CljVal> params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) out.put(", ");
    out.putWith([&](std::string& s) { appendMangled(s, params[i].symName()); });
    out.put(": int");
  }
}

// All parameters are checked before any body form is emitted, so a bad
// parameter is reported even when the body would fail too.
void checkParams(std::span<const CljVal> params, const char* message) {
  for (const CljVal& param : params) {
    if (param.kind != ckSymbol) throw EmitterError(message, positionOf(param));
  }
}

void emitDef(Output& out, std::span<const CljVal> items, int indent, std::uint64_t position) {
  if (items.size() != 3) throw EmitterError("def requires exactly 2 arguments", position);
  if (items[1].kind != ckSymbol) throw EmitterError("def name must be a symbol", positionOf(items[1]));
  out.putIndent(indent);
  out.put("let ");
  out.putWith([&](std::string& s) { appendMangled(s, items[1].symName()); });
  out.put(" = ");
  emitValue(out, items[2], indent);
}

void emitDefn(Output& out, std::span<const CljVal> items, int indent, std::uint64_t position) {
  if (items.size() < 4) throw EmitterError("defn requires name, params, and body", position);
  if (items[1].kind != ckSymbol) throw EmitterError("defn name must be a symbol", positionOf(items[1]));
  if (items[2].kind != ckVector) throw EmitterError("defn params must be a vector", positionOf(items[2]));
  checkParams(items[2].items(), "defn params must be symbols");
  out.putIndent(indent);
  out.put("proc ");
  out.putWith([&](std::string& s) { appendMangled(s, items[1].symName()); });
  out.put("(");
  emitTypedParams(out, items[2].items());
  out.put("): int =\n");
  emitBody(out, items.subspan(3), indent + 1);
}

void emitFn(Output& out, std::span<const CljVal> items, int indent, std::uint64_t position) {
  if (items.size() < 3) throw EmitterError("fn requires params and body", position);
  if (items[1].kind != ckVector) throw EmitterError("fn params must be a vector", positionOf(items[1]));
  checkParams(items[1].items(), "fn params must be symbols");
  out.putIndent(indent);
  out.put("proc(");
  emitTypedParams(out, items[1].items());
  out.put("): int =\n");
  emitBody(out, items.subspan(2), indent + 1);
}

void emitLet(Output& out, std::span<const CljVal> items, int indent, std::uint64_t position) {
  if (items.size() < 3) throw EmitterError("let requires bindings and body", position);
  if (items[1].kind != ckVector) throw EmitterError("let bindings must be a vector", positionOf(items[1]));
  const std::span<const CljVal> bindings = items[1].items();
  if (bindings.size() % 2 != 0) {
    throw EmitterError("let bindings must have even number of elements", positionOf(items[1]));
  }
  out.putIndent(indent);
  out.put("block:\n");
  out.putIndent(indent + 1);
  out.put("let");
  for (std::size_t i = 0; i < bindings.size(); i += 2) {
    const CljVal& name = bindings[i];
    if (name.kind != ckSymbol) throw EmitterError("let binding name must be a symbol", positionOf(name));
    out.put("\n");
    out.putIndent(indent + 2);
    out.putWith([&](std::string& s) { appendMangled(s, name.symName()); });
    out.put(" = ");
    // Values are written at level 0 so that a binding reads the same at any
    // depth; only their first line lands under the binding's indentation.
    out.beginTrimmed();
    emitValue(out, bindings[i + 1], 0);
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
    emitValue(out, body[i], indent + 1);
    out.endTrimmed();
  }
}

void emitIf(Output& out, std::span<const CljVal> items, int indent, std::uint64_t position) {
  if (items.size() < 3 || items.size() > 4) {
    throw EmitterError("if requires condition, then, and optional else", position);
  }
  out.putIndent(indent);
  out.put("if ");
  emitValue(out, items[1], indent);
  out.put(":\n");
  out.putIndent(indent + 1);
  emitValue(out, items[2], indent + 1);
  if (items.size() == 4) {
    out.put("\n");
    out.putIndent(indent);
    out.put("else:\n");
    out.putIndent(indent + 1);
    emitValue(out, items[3], indent + 1);
  }
}

void emitDo(Output& out, std::span<const CljVal> items, int indent, std::uint64_t) {
  if (items.size() == 1) {
    out.putIndent(indent);
    out.put("discard");
    return;
  }
  emitBody(out, items.subspan(1), indent);
}

void emitQuote(Output& out, std::span<const CljVal> items, int indent, std::uint64_t position) {
  if (items.size() != 2) throw EmitterError("quote requires exactly 1 argument", position);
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
    default: emitValue(out, quoted, indent);
  }
}

struct DispatchEntry {
  std::string_view head;
  FormRule rule;
};

// Every other name is an ordinary call.
constexpr std::array<DispatchEntry, 15> dispatchTable = {{
    {"+", emitOperator},
    {"-", emitOperator},
    {"*", emitOperator},
    {"/", emitOperator},
    {"=", emitOperator},
    {"<", emitOperator},
    {">", emitOperator},
    {"println", emitPrintln},
    {"def", emitDef},
    {"defn", emitDefn},
    {"fn", emitFn},
    {"let", emitLet},
    {"if", emitIf},
    {"do", emitDo},
    {"quote", emitQuote},
}};

FormRule ruleFor(std::string_view head) {
  for (const DispatchEntry& entry : dispatchTable) {
    if (entry.head == head) return entry.rule;
  }
  return emitCall;
}

void emitForm(Output& out, std::span<const CljVal> items, int indent, std::uint64_t position) {
  const CljVal& head = items[0];
  if (head.kind != ckSymbol) {
    throw EmitterError("List head must be a symbol, got " + std::string(kindName(head.kind)), position);
  }
  ruleFor(head.symName())(out, items, indent, position);
}

bool isDefinitionForm(const CljVal& form) {
  if (form.kind != ckList || form.items().empty()) return false;
  const CljVal& head = form.items().front();
  return head.kind == ckSymbol && (head.symName() == "def" || head.symName() == "defn");
}

// Undoes a partly written entry when its emission fails, so that the module
// keeps only whole entries.
class Truncation {
 public:
  explicit Truncation(std::string& text) : text_(text), mark_(text.size()) {}
  Truncation(const Truncation&) = delete;
  Truncation& operator=(const Truncation&) = delete;
  ~Truncation() {
    if (!kept_) text_.resize(mark_);
  }
  void keep() { kept_ = true; }

 private:
  std::string& text_;
  std::size_t mark_;
  bool kept_ = false;
};

constexpr std::string_view moduleHeader =
    "# Generated by Pellux\n"
    "import strutils, sequtils\n"
    "\n"
    "# Runtime helpers\n"
    "proc cljSymbol(name: string): auto = name\n"
    "proc cljKeyword(name: string): auto = \":\" & name\n"
    "proc cljList(items: seq[auto]): auto = items\n"
    "proc cljVector(items: seq[auto]): auto = items\n"
    "\n";

// What each byte of a name becomes; an empty entry keeps the byte.
constexpr std::array<std::string_view, 256> makeManglings() {
  std::array<std::string_view, 256> table{};
  table['-'] = "_";
  table['?'] = "_Q";
  table['!'] = "_B";
  table['*'] = "_STAR";
  table['+'] = "_PLUS";
  table['/'] = "_DIV";
  table['='] = "_EQ";
  table['>'] = "_GT";
  table['<'] = "_LT";
  table['.'] = "_";
  table['\''] = "_QUOTE";
  return table;
}

constexpr std::array<std::string_view, 256> manglings = makeManglings();

}  // namespace

void appendMangled(std::string& out, std::string_view name) {
  // Most names change, if at all, only where "-" or "." become "_": copy the
  // name and mend those bytes in place, and rewrite piece by piece only when
  // a longer replacement turns up.
  const std::size_t start = out.size();
  out.append(name);
  for (std::size_t i = start; i < out.size(); ++i) {
    const std::string_view replacement = manglings[static_cast<unsigned char>(out[i])];
    if (replacement.empty()) continue;
    if (replacement.size() == 1) {
      out[i] = replacement[0];
      continue;
    }
    const std::string_view rest = name.substr(i - start);
    out.resize(i);
    for (const char c : rest) {
      const std::string_view piece = manglings[static_cast<unsigned char>(c)];
      if (piece.empty()) {
        out += c;
      } else {
        out += piece;
      }
    }
    return;
  }
}

std::string mangleName(std::string_view name) {
  std::string text;
  appendMangled(text, name);
  return text;
}

std::string emitExpr(const CljVal& value, int indent) {
  std::string text;
  Output out(text);
  emitValue(out, value, indent);
  return text;
}

std::string emitSpecialForm(std::span<const CljVal> items, int indent) {
  std::string text;
  Output out(text);
  if (items.empty()) {
    // Not a form; write what the empty list is.
    out.putIndent(indent);
    out.put("cljList(@[])");
    return text;
  }
  // The list itself is not known here, so errors of the form carry no position.
  emitForm(out, items, indent, PelluxError::noPosition);
  return text;
}

std::string emitBlock(std::span<const CljVal> body, int indent) {
  std::string text;
  Output out(text);
  emitBody(out, body, indent);
  return text;
}

void ModuleEmitter::addForm(const CljVal& form, bool isLast) {
  if (isDefinitionForm(form)) {
    Truncation undo(definitions_);
    Output out(definitions_);
    emitValue(out, form, 0);
    out.put("\n");
    undo.keep();
    return;
  }
  Truncation undo(mainBody_);
  Output out(mainBody_);
  out.put("  ");
  // The last form of the program is its result and is printed; any other
  // value in the main block must be discarded for Nim to accept it.
  out.beginTrimmed(entryBeginnings, isLast ? "echo " : "discard ");
  emitValue(out, form, 2);
  out.endTrimmed();
  out.put("\n");
  undo.keep();
}

void ModuleEmitter::reserve(std::size_t bytes) {
  definitions_.reserve(bytes);
  mainBody_.reserve(bytes);
}

std::array<std::string_view, 4> ModuleEmitter::pieces() const {
  constexpr std::string_view mainBlockStart = "\nwhen isMainModule:\n";
  return {moduleHeader, definitions_, mainBody_.empty() ? std::string_view() : mainBlockStart, mainBody_};
}

std::string ModuleEmitter::finish() const {
  std::string module;
  const auto parts = pieces();
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  module.reserve(size);
  for (std::string_view part : parts) module += part;
  return module;
}

std::string emitProgram(std::span<const CljVal> forms) {
  ModuleEmitter module;
  for (std::size_t i = 0; i < forms.size(); ++i) module.addForm(forms[i], i + 1 == forms.size());
  return module.finish();
}

}  // namespace pellux
