// The host forms: (new Class args*) and (. target member args*), for the
// classes and methods that programs use of the host: exceptions, the values
// that lazy-seq, delay and defmulti make, and the constructors and methods that the
// runtime provides as builtins.
#include <array>
#include <string>

#include "emitter/semantic/nim_literals.hpp"
#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"
#include "text/printer.hpp"

namespace pellux::semantic {

namespace {

// The classes besides exceptions that a program constructs, and the
// runtime procedure that makes each from its arguments.
struct Constructor {
  std::string_view className;
  std::string_view nimName;
};

constexpr std::array<Constructor, 3> constructors = {{
    {"clojure.lang.LazySeq", "rtNewLazySeq"},
    {"clojure.lang.Delay", "rtNewDelay"},
    {"clojure.lang.MultiFn", "rtNewMultiFn"},
}};

void writeArgs(Translation& t, std::span<const CljVal> args, const CljVal& form) {
  *t.out += '[';
  t.writeItems(args);
  *t.out += "], ";
  t.writePosition(form);
}

// (new Class args*): an exception, a value that lazy-seq or delay makes,
// or a constructor the runtime provides as the builtin "Class.".
void writeNew(Translation& t, const CljVal& form) {
  const auto items = form.items();
  if (items.size() < 2 || items[1].kind != ckSymbol) fail(form, "Wrong number of args to new");
  const CljVal& cls = items[1];
  const auto args = items.subspan(2);
  for (const Constructor& known : constructors) {
    if (cls.symName() != known.className) continue;
    *t.out += known.nimName;
    *t.out += '(';
    writeArgs(t, args, form);
    *t.out += ')';
    return;
  }
  if (const std::string_view throwable = findThrowableClass(cls.symName()); !throwable.empty()) {
    *t.out += "rtNewThrowable(";
    *t.out += nimString(throwable);
    *t.out += ", ";
    writeArgs(t, args, form);
    *t.out += ')';
    return;
  }
  const std::string constructor = std::string(cls.symName()) + ".";
  const Builtin* builtin = findBuiltin(constructor);
  if (builtin == nullptr) fail(cls, "Unsupported host call: " + constructor);
  t.writeBuiltinCall(*builtin, args, form);
}

// (. target member args*), or (. target (member args*)): the method is the
// builtin ".member", which takes the target first. The target and the
// arguments are written where they stand in the form, never copied: what
// the translation knows of a form (its temporary, its name) is kept by its
// place.
void writeDot(Translation& t, const CljVal& form) {
  const auto items = form.items();
  const bool grouped = items[2].kind == ckList && !items[2].items().empty();
  const CljVal& member = grouped ? items[2].items()[0] : items[2];
  const std::string method = "." + (member.kind == ckSymbol ? std::string(member.symName()) : printValue(member));
  const Builtin* builtin = member.kind == ckSymbol ? findBuiltin(method) : nullptr;
  if (builtin == nullptr) fail(member, "Unsupported host call: " + method);
  const auto rest = grouped ? items[2].items().subspan(1) : items.subspan(3);
  const std::size_t count = 1 + rest.size();
  const bool direct = (count == 1 && builtin->oneArgument) || (count == 2 && builtin->twoArguments);
  *t.out += builtin->nimName;
  *t.out += direct ? "(" : "([";
  t.writeExpr(items[1]);
  for (const CljVal& arg : rest) {
    *t.out += ", ";
    t.writeExpr(arg);
  }
  *t.out += direct ? ", " : "], ";
  t.writePosition(form);
  *t.out += ')';
}

constexpr SpecialForm forms[] = {
    {.name = "new", .expression = writeNew},
    {.name = ".", .expression = writeDot},
};

}  // namespace

constinit const std::span<const SpecialForm> hostForms = forms;

}  // namespace pellux::semantic
