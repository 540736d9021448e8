// The control forms: if, when, cond, and, or and do, written as Nim
// statements that give their value to a destination.
#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"

namespace pellux::semantic {

namespace {

void emitIf(Translation& t, const CljVal& form, Dest dest) {
  const auto items = form.items();
  if (items.size() < 3 || items.size() > 4) fail(form, "if requires condition, then, and optional else");
  dest = t.assignable(std::move(dest));
  t.testLine("if ", items[1]);
  t.emitBranch(items[2], dest);
  if (items.size() == 4 || dest.kind != DestKind::discard) {
    t.line("else:");
    if (items.size() == 4) {
      t.emitBranch(items[3], dest);
    } else {
      t.emitBranchBody({}, dest);
    }
  }
}

// Primitive when both branches are of one primitive type (no else is a nil).
StaticType typeOfIf(Translation& t, const CljVal& form) {
  const auto items = form.items();
  if (items.size() != 4) return StaticType::object;
  const StaticType thenType = t.staticType(items[2]);
  return thenType == t.staticType(items[3]) ? thenType : StaticType::object;
}

void emitWhen(Translation& t, const CljVal& form, Dest dest) {
  const auto items = form.items();
  if (items.size() < 2) fail(form, "Too few arguments to when");
  dest = t.assignable(std::move(dest));
  t.testLine("if ", items[1]);
  t.emitBranchBody(items.subspan(2), dest);
  if (dest.kind != DestKind::discard) {
    t.line("else:");
    t.emitBranchBody({}, dest);
  }
}

void emitCond(Translation& t, const CljVal& form, Dest dest) {
  const auto clauses = form.items().subspan(1);
  if (clauses.size() % 2 != 0) fail(form, "cond requires an even number of forms");
  dest = t.assignable(std::move(dest));
  const int outer = t.indent;
  bool first = true;
  bool closed = false;  // an always-true test ended the chain
  for (std::size_t i = 0; i < clauses.size(); i += 2) {
    const CljVal& test = clauses[i];
    // A keyword (:else) or true is always true: the chain ends there.
    const bool alwaysTrue = test.kind == ckKeyword || (test.kind == ckBool && test.boolVal());
    if (alwaysTrue) {
      if (first) {
        t.emitTo(clauses[i + 1], dest);
      } else {
        t.line("else:");
        t.emitBranch(clauses[i + 1], dest);
      }
      closed = true;
      break;
    }
    if (!first && t.needsStatements(test)) {
      // The test needs statements of its own: they go in the else branch.
      t.line("else:");
      ++t.indent;
      first = true;
    }
    t.testLine(first ? "if " : "elif ", test);
    t.emitBranch(clauses[i + 1], dest);
    first = false;
  }
  if (!closed && dest.kind != DestKind::discard) {
    if (first) {
      t.emitBody({}, dest);
    } else {
      t.line("else:");
      t.emitBranchBody({}, dest);
    }
  }
  t.indent = outer;
}

void emitAndOr(Translation& t, const CljVal& form, Dest dest, bool isAnd) {
  const auto operands = form.items().subspan(1);
  if (operands.empty()) {
    if (dest.kind != DestKind::discard) {
      t.startDestLine(dest);
      *t.out += isAnd ? "rtTrue\n" : "rtNil\n";
    }
    return;
  }
  if (operands.size() == 1) return t.emitTo(operands[0], std::move(dest));
  if (dest.kind == DestKind::discard) dest = declareAs(t.localName("tmp"));
  dest = t.assignable(std::move(dest));
  const int outer = t.indent;
  t.emitTo(operands[0], dest);
  for (std::size_t i = 1; i < operands.size(); ++i) {
    t.line({isAnd ? "if rtTruthy(" : "if not rtTruthy(", dest.ident, "):"});
    ++t.indent;
    t.emitTo(operands[i], dest);
  }
  t.indent = outer;
}

void emitAnd(Translation& t, const CljVal& form, Dest dest) { emitAndOr(t, form, std::move(dest), true); }
void emitOr(Translation& t, const CljVal& form, Dest dest) { emitAndOr(t, form, std::move(dest), false); }

// `and` and `or` expand to a `let` and an `if` whose branches are the
// operands: primitive when all operands are of one type.
StaticType typeOfAndOr(Translation& t, const CljVal& form) {
  const auto items = form.items();
  if (items.size() < 2) return StaticType::object;
  const StaticType first = t.staticType(items[1]);
  for (const CljVal& operand : items.subspan(2)) {
    if (t.staticType(operand) != first) return StaticType::object;
  }
  return first;
}

void emitDo(Translation& t, const CljVal& form, Dest dest) { t.emitBody(form.items().subspan(1), dest); }

// Forms inside a top-level `do` are top-level forms themselves.
void topLevelDo(Translation& t, const CljVal& form) { t.topLevelItems(form.items().subspan(1)); }

StaticType typeOfDo(Translation& t, const CljVal& form) {
  const auto items = form.items();
  return items.size() > 1 ? t.staticType(items.back()) : StaticType::object;
}

// `when` and `cond`, whose last branch is nil, are Objects.
constexpr SpecialForm forms[] = {
    {.name = "if", .statements = emitIf, .type = typeOfIf},
    {.name = "when", .statements = emitWhen},
    {.name = "cond", .statements = emitCond},
    {.name = "and", .statements = emitAnd, .type = typeOfAndOr},
    {.name = "or", .statements = emitOr, .type = typeOfAndOr},
    {.name = "do", .topLevel = topLevelDo, .statements = emitDo, .type = typeOfDo},
};

}  // namespace

constinit const std::span<const SpecialForm> controlForms = forms;

}  // namespace pellux::semantic
