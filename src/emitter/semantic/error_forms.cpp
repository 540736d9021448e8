// The error forms: throw, and try with its catch and finally clauses.
//
// An exception is a value of the runtime that knows its class; a catch
// takes it when its class is that class or a subclass, as on the JVM, and
// the errors the runtime raises itself are exceptions of the classes that
// Clojure gives them.
#include <array>
#include <string>

#include "emitter/semantic/nim_literals.hpp"
#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"
#include "text/printer.hpp"

namespace pellux::semantic {

namespace {

// The classes of exceptions a program can name, by the short name the
// runtime gives them; java.lang's are known by their short names as well.
struct ThrowableClass {
  std::string_view name;  // as written in a program, fully qualified
  std::string_view shortName;
};

constexpr std::array<ThrowableClass, 21> throwableClasses = {{
    {"java.lang.Throwable", "Throwable"},
    {"java.lang.Exception", "Exception"},
    {"java.lang.Error", "Error"},
    {"java.lang.AssertionError", "AssertionError"},
    {"java.lang.StackOverflowError", "StackOverflowError"},
    {"java.lang.RuntimeException", "RuntimeException"},
    {"java.lang.ArithmeticException", "ArithmeticException"},
    {"java.lang.IllegalArgumentException", "IllegalArgumentException"},
    {"java.lang.NumberFormatException", "NumberFormatException"},
    {"java.lang.IllegalStateException", "IllegalStateException"},
    {"java.lang.IndexOutOfBoundsException", "IndexOutOfBoundsException"},
    {"java.lang.StringIndexOutOfBoundsException", "StringIndexOutOfBoundsException"},
    {"java.lang.ArrayIndexOutOfBoundsException", "ArrayIndexOutOfBoundsException"},
    {"java.lang.NullPointerException", "NullPointerException"},
    {"java.lang.ClassCastException", "ClassCastException"},
    {"java.lang.UnsupportedOperationException", "UnsupportedOperationException"},
    {"clojure.lang.ExceptionInfo", "ExceptionInfo"},
    {"java.io.IOException", "IOException"},
    {"java.io.FileNotFoundException", "FileNotFoundException"},
    {"clojure.lang.ArityException", "ArityException"},
    {"java.lang.Object", "Object"},
}};

// (throw value): the value must be an exception, which the runtime checks.
void writeThrow(Translation& t, const CljVal& form) {
  const auto items = form.items();
  if (items.size() < 2) fail(form, "Too few arguments to throw, throw expects a single Throwable instance");
  if (items.size() > 2) fail(form, "Too many arguments to throw, throw expects a single Throwable instance");
  *t.out += "rtThrowValue(";
  t.writeExpr(items[1]);
  *t.out += ", ";
  t.writePosition(form);
  *t.out += ')';
}

struct Catch {
  std::string_view className;  // the runtime's short name
  const CljVal* name;
  std::span<const CljVal> body;
};

// A body as statements of a nested block, which must hold one.
void emitBlockBody(Translation& t, std::span<const CljVal> body, const Dest& dest) {
  ++t.indent;
  const std::size_t before = t.out->size();
  t.emitBody(body, dest);
  if (t.out->size() == before) t.line("discard");
  --t.indent;
}

// (try body* (catch Class name body*)* (finally body*)?); the expander has
// checked the order of the clauses.
void emitTry(Translation& t, const CljVal& form, Dest dest) {
  const auto items = form.items().subspan(1);
  std::span<const CljVal> body = items;
  std::vector<Catch> catches;
  std::span<const CljVal> finallyBody;
  bool hasFinally = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view head = headName(items[i]);
    if (head != "catch" && head != "finally") continue;
    if (catches.empty() && !hasFinally) body = items.first(i);
    const auto clause = items[i].items();
    if (head == "finally") {
      finallyBody = clause.subspan(1);
      hasFinally = true;
    } else {
      catches.push_back(Catch{throwableClassOf(clause[1]), &clause[2], clause.subspan(3)});
    }
  }
  dest = t.assignable(std::move(dest));
  Dest inner = dest;
  inner.tail = nullptr;
  inner.inTry = false;
  if (catches.empty() && !hasFinally) {
    t.emitBody(body, inner);
    t.endValue(dest);
    return;
  }
  Dest bodyDest = inner;
  bodyDest.inTry = true;
  t.line("try:");
  emitBlockBody(t, body, bodyDest);
  if (!catches.empty()) {
    const std::string error = t.localName("error");
    const std::string caught = t.localName("caught");
    t.line({"except RtError as ", error, ":"});
    ++t.indent;
    t.line({"let ", caught, " = rtCaught(", error, ")"});
    for (std::size_t k = 0; k < catches.size(); ++k) {
      const Catch& clause = catches[k];
      t.line({k == 0 ? "if " : "elif ", "rtIsInstance(", caught, ", ", nimString(clause.className), "):"});
      ++t.indent;
      const std::size_t outerLocals = t.localStack.size();
      std::string ident = t.localName(clause.name->symName());
      t.line({"let ", ident, " = ", caught});
      t.bindLocal(clause.name->symName(), std::move(ident));
      t.emitBody(clause.body, inner);
      t.unbindLocals(outerLocals);
      --t.indent;
    }
    t.line("else: raise");
    --t.indent;
  }
  if (hasFinally) {
    t.line("finally:");
    emitBlockBody(t, finallyBody, discardDest());
  }
  t.endValue(dest);
}

constexpr SpecialForm forms[] = {
    {.name = "throw", .expression = writeThrow},
    {.name = "try", .statements = emitTry},
};

}  // namespace

constinit const std::span<const SpecialForm> errorForms = forms;

std::string_view findThrowableClass(std::string_view written) {
  for (const ThrowableClass& known : throwableClasses) {
    if (namesClass(written, known.name)) return known.shortName;
  }
  return {};
}

std::string_view throwableClassOf(const CljVal& name) {
  const std::string_view found = name.kind == ckSymbol ? findThrowableClass(name.symName()) : std::string_view();
  if (found.empty()) fail(name, "Unable to resolve classname: " + printValue(name));
  return found;
}

}  // namespace pellux::semantic
