// The control forms: if, do and case*, written as Nim statements that give
// their value to a destination.
#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"

namespace pellux::semantic {

namespace {

// A literal test is always true or always false; a form is neither.
enum class Truth { yes, no, unknown };

Truth truthOf(const CljVal& test) {
  switch (test.kind) {
    case ckNil: return Truth::no;
    case ckBool: return test.boolVal() ? Truth::yes : Truth::no;
    case ckList:
    case ckVector:
    case ckMap:
    case ckSymbol: return Truth::unknown;
    default: return Truth::yes;
  }
}

// An if whose else is another if (as cond makes them) is one chain of
// elif branches, as long as each test needs no statements of its own; a
// literal test picks its branch.
void emitIf(Translation& t, const CljVal& form, Dest dest) {
  dest = t.assignable(std::move(dest));
  const int outer = t.indent;
  bool open = false;  // an `if` line has been written
  CljVal node = form;
  while (true) {
    const auto items = node.items();
    if (items.size() < 3) fail(node, "Too few arguments to if");
    if (items.size() > 4) fail(node, "Too many arguments to if");
    const CljVal& test = items[1];
    const Truth truth = truthOf(test);
    const CljVal* otherwise = items.size() == 4 ? &items[3] : nullptr;
    if (truth != Truth::unknown) {
      const CljVal* branch = truth == Truth::yes ? &items[2] : otherwise;
      if (open) t.line("else:");
      if (open) ++t.indent;
      if (branch != nullptr) {
        t.emitTo(*branch, dest);
      } else {
        t.emitBody({}, dest);
      }
      break;
    }
    if (open && !t.isSimpleTest(test)) {
      // The test's statements go inside an else branch of their own.
      t.line("else:");
      ++t.indent;
      open = false;
    }
    t.testLine(open ? "elif " : "if ", test);
    open = true;
    t.emitBranch(items[2], dest);
    if (otherwise != nullptr && headName(*otherwise) == "if") {
      node = *otherwise;
      continue;
    }
    if (otherwise != nullptr || dest.kind != DestKind::discard || dest.tail != nullptr) {
      t.line("else:");
      if (otherwise != nullptr) {
        t.emitBranch(*otherwise, dest);
      } else {
        t.emitBranchBody({}, dest);
      }
    }
    break;
  }
  t.indent = outer;
}

// Primitive when every branch is of one primitive type (no else is a nil);
// a chain of ifs in else position is followed in a loop.
StaticType typeOfIf(Translation& t, const CljVal& form) {
  const CljVal* node = &form;
  StaticType type = StaticType::object;
  for (bool first = true;; first = false) {
    const auto items = node->items();
    if (items.size() != 4) return StaticType::object;
    const StaticType thenType = t.staticType(items[2]);
    if (!first && thenType != type) return StaticType::object;
    type = thenType;
    if (headName(items[3]) != "if") return t.staticType(items[3]) == type ? type : StaticType::object;
    node = &items[3];
  }
}

void emitDo(Translation& t, const CljVal& form, Dest dest) { t.emitBody(form.items().subspan(1), dest); }

// Forms inside a top-level `do` are top-level forms themselves.
void topLevelDo(Translation& t, const CljVal& form) { t.topLevelItems(form.items().subspan(1)); }

StaticType typeOfDo(Translation& t, const CljVal& form) {
  const auto items = form.items();
  return items.size() > 1 ? t.staticType(items.back()) : StaticType::object;
}

// (case* value default [constants] result ...): the value, a local, is
// compared with each clause's constants as = compares.
void emitCase(Translation& t, const CljVal& form, Dest dest) {
  const auto items = form.items();
  const CljVal& value = items[1];
  dest = t.assignable(std::move(dest));
  bool first = true;
  for (std::size_t i = 3; i + 1 < items.size(); i += 2) {
    const auto constants = items[i].items();
    if (constants.empty()) continue;
    t.startLine();
    *t.out += first ? "if " : "elif ";
    for (std::size_t k = 0; k < constants.size(); ++k) {
      if (k != 0) *t.out += " or ";
      *t.out += "rtEqB(";
      t.writeExpr(value);
      *t.out += ", ";
      t.writeQuoted(constants[k]);
      *t.out += ", ";
      t.writePosition(form);
      *t.out += ')';
    }
    *t.out += ":\n";
    t.emitBranch(items[i + 1], dest);
    first = false;
  }
  if (first) return t.emitTo(items[2], dest);
  t.line("else:");
  t.emitBranch(items[2], dest);
}

constexpr SpecialForm forms[] = {
    {.name = "if", .statements = emitIf, .type = typeOfIf},
    {.name = "do", .topLevel = topLevelDo, .statements = emitDo, .type = typeOfDo},
    {.name = "case*", .statements = emitCase},
};

}  // namespace

constinit const std::span<const SpecialForm> controlForms = forms;

}  // namespace pellux::semantic
