// The host forms: (new Class args*) and (. target member args*), for the
// classes and methods that programs use of the host: exceptions and their
// messages, and the values that lazy-seq and delay make.
#include <array>
#include <string>

#include "emitter/semantic/nim_literals.hpp"
#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"

namespace pellux::semantic {

namespace {

// The classes besides exceptions that a program constructs, and the
// runtime procedure that makes each from its arguments.
struct Constructor {
  std::string_view className;
  std::string_view nimName;
};

constexpr std::array<Constructor, 2> constructors = {{
    {"clojure.lang.LazySeq", "rtNewLazySeq"},
    {"clojure.lang.Delay", "rtNewDelay"},
}};

// The methods a program calls, each a runtime procedure of the target
// (and the arguments, which none of these takes).
struct Method {
  std::string_view name;
  std::string_view nimName;
};

constexpr std::array<Method, 5> methods = {{
    {"getMessage", "rtGetMessage"},
    {"getLocalizedMessage", "rtGetMessage"},
    {"getCause", "rtGetCause"},
    {"getData", "rtExData"},
    {"toString", "rtToStringMethod"},
}};

void writeArgs(Translation& t, std::span<const CljVal> args, const CljVal& form) {
  *t.out += '[';
  t.writeItems(args);
  *t.out += "], ";
  t.writePosition(form);
}

void writeNew(Translation& t, const CljVal& form) {
  const auto items = form.items();
  if (items.size() < 2 || items[1].kind != ckSymbol) fail(form, "Wrong number of args to new");
  const auto args = items.subspan(2);
  for (const Constructor& known : constructors) {
    if (items[1].symName() != known.className) continue;
    *t.out += known.nimName;
    *t.out += '(';
    writeArgs(t, args, form);
    *t.out += ')';
    return;
  }
  *t.out += "rtNewThrowable(";
  *t.out += nimString(throwableClassOf(items[1]));
  *t.out += ", ";
  writeArgs(t, args, form);
  *t.out += ')';
}

void writeDot(Translation& t, const CljVal& form) {
  const auto items = form.items();
  // (. target (member args*)) is (. target member args*).
  const bool grouped = items[2].kind == ckList && !items[2].items().empty();
  const CljVal& member = grouped ? items[2].items()[0] : items[2];
  const auto args = grouped ? items[2].items().subspan(1) : items.subspan(3);
  if (member.kind == ckSymbol) {
    for (const Method& known : methods) {
      if (member.symName() != known.name || !args.empty()) continue;
      *t.out += known.nimName;
      *t.out += '(';
      t.writeExpr(items[1]);
      *t.out += ", ";
      t.writePosition(form);
      *t.out += ')';
      return;
    }
  }
  fail(form, "Unsupported host call: ." + printValue(member));
}

constexpr SpecialForm forms[] = {
    {.name = "new", .expression = writeNew},
    {.name = ".", .expression = writeDot},
};

}  // namespace

constinit const std::span<const SpecialForm> hostForms = forms;

}  // namespace pellux::semantic
