// The static types Clojure's compiler gives forms, and the primitive
// overloads they choose.
#include "emitter/semantic/static_types.hpp"

#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"

namespace pellux::semantic {

namespace {

bool isPrimitive(StaticType type) { return type != StaticType::object; }

}  // namespace

// Numbers' overloads: add/minus/multiply return double when either operand
// is a primitive double (add(double, Object) too), long for (long, long),
// Number otherwise; divide returns double with a double operand and Number
// otherwise, even for (long, long), which may make a ratio. quotient and
// remainder are primitive only when both operands are, and max/min only
// when both are of one kind. inc/dec/minus of one operand keep its type;
// abs keeps only a double's.
StaticType callType(std::string_view name, std::span<const StaticType> operands) {
  if (operands.size() == 1) {
    const StaticType a = operands[0];
    if (name == "inc" || name == "dec" || name == "-") return a;
    if (name == "abs" && a == StaticType::primDouble) return a;
    return StaticType::object;
  }
  if (operands.size() != 2) return StaticType::object;
  const StaticType a = operands[0];
  const StaticType b = operands[1];
  const bool eitherDouble = a == StaticType::primDouble || b == StaticType::primDouble;
  const bool bothLong = a == StaticType::primLong && b == StaticType::primLong;
  if (name == "+" || name == "-" || name == "*") {
    if (eitherDouble) return StaticType::primDouble;
    return bothLong ? StaticType::primLong : StaticType::object;
  }
  if (name == "/") return eitherDouble ? StaticType::primDouble : StaticType::object;
  if (name == "quot" || name == "rem") {
    if (!isPrimitive(a) || !isPrimitive(b)) return StaticType::object;
    return eitherDouble ? StaticType::primDouble : StaticType::primLong;
  }
  if (name == "max" || name == "min") return a == b ? a : StaticType::object;
  return StaticType::object;
}

// Where the boxed path differs: it refuses a zero divisor that double
// division turns into an infinity or NaN, and says "Divide by zero" where
// quot and rem of two longs say Java's "/ by zero"; it subtracts by adding the
// negated operand (so -0.0 minus 0 is 0.0 and anything minus
// Long/MIN_VALUE overflows); it orders -0.0 and 0.0 as equal where
// Math.max/min do not; and it finds a NaN equal to itself when both are one
// object, where == on doubles never does.
std::string_view primitiveProc(std::string_view name, StaticType a, StaticType b) {
  const bool eitherDouble = a == StaticType::primDouble || b == StaticType::primDouble;
  const bool bothDouble = a == StaticType::primDouble && b == StaticType::primDouble;
  if (name == "/" && eitherDouble) return "rtDivD";
  const bool bothLong = a == StaticType::primLong && b == StaticType::primLong;
  if (name == "-") {
    if (eitherDouble) return "rtSubD";
    if (bothLong) return "rtSubL";
  }
  if (name == "quot" && bothLong) return "rtQuotL";
  if (name == "rem" && bothLong) return "rtRemL";
  if (bothDouble) {
    if (name == "max") return "rtMaxD";
    if (name == "min") return "rtMinD";
    if (name == "=") return "rtEqD";
  }
  return "";
}

std::string_view primitiveBoolProc(std::string_view name, StaticType a, StaticType b) {
  if (name == "=" && a == StaticType::primDouble && b == StaticType::primDouble) return "rtEqDB";
  return "";
}

bool foldsInPairs(std::string_view name) {
  return name == "+" || name == "-" || name == "*" || name == "/" || name == "max" || name == "min";
}

// The static type Clojure's compiler gives a form in the current scope.
// Unknown names are Objects here: resolving them is the translation's job,
// which reports them in its own order.
StaticType Translation::staticType(const CljVal& form) {
  switch (form.kind) {
    case ckInt: return StaticType::primLong;
    case ckFloat: return StaticType::primDouble;
    case ckSymbol: {
      const Symbol& symbol = symbols[symbolOf(form)];
      return symbol.local == none ? StaticType::object : localStack[symbol.local].type;
    }
    case ckList: break;
    default: return StaticType::object;
  }
  const auto items = form.items();
  if (items.empty() || items[0].kind != ckSymbol) return StaticType::object;
  if (const StaticType* known = staticTypeMemo.find(&form)) return *known;
  StaticType type = StaticType::object;
  const std::string_view name = items[0].symName();
  if (const SpecialForm* special = specialFormOf(form)) {
    if (special->type != nullptr) type = special->type(*this, form);
  } else if (resolvesToBuiltin(items[0])) {
    const auto args = items.subspan(1);
    if (args.size() <= 2) {
      StaticType operands[2];
      for (std::size_t i = 0; i < args.size(); ++i) operands[i] = staticType(args[i]);
      type = callType(name, std::span<const StaticType>(operands, args.size()));
    } else if (foldsInPairs(name)) {
      type = staticType(args[0]);
      for (std::size_t i = 1; i < args.size(); ++i) {
        const StaticType pair[] = {type, staticType(args[i])};
        type = callType(name, pair);
      }
    }
  }
  staticTypeMemo.add(&form, type);
  return type;
}

}  // namespace pellux::semantic

namespace pellux::semantic {

namespace {

// Marks the locals of a loop that a recur in tail position of `form` gives
// a value of another primitive type than their own (or an Object).
void findRecurMismatches(Translation& t, const CljVal& form, const std::vector<StaticType>& types,
                         std::vector<bool>& boxed) {
  const CljVal* node = &form;
  while (node->kind == ckList && !node->items().empty()) {
    const std::string_view head = headName(*node);
    const auto items = node->items();
    if (head == "recur") {
      const auto args = items.subspan(1);
      if (args.size() != types.size()) return;
      for (std::size_t k = 0; k < args.size(); ++k) {
        if (types[k] != StaticType::object && t.staticType(args[k]) != types[k]) boxed[k] = true;
      }
      return;
    }
    if (head == "if" && (items.size() == 3 || items.size() == 4)) {
      findRecurMismatches(t, items[2], types, boxed);
      if (items.size() == 3) return;
      node = &items[3];
    } else if ((head == "do" || head == "letfn*") && items.size() > 1) {
      node = &items.back();
    } else if (head == "let*" && items.size() > 2) {
      const auto bindings = items[1].items();
      const std::size_t outerLocals = t.localStack.size();
      for (std::size_t i = 0; i + 1 < bindings.size(); i += 2) {
        t.bindLocal(bindings[i].symName(), std::string(), t.staticType(bindings[i + 1]));
      }
      findRecurMismatches(t, items.back(), types, boxed);
      t.unbindLocals(outerLocals);
      return;
    } else if (head == "case*" && items.size() > 2) {
      for (std::size_t i = 4; i < items.size(); i += 2) findRecurMismatches(t, items[i], types, boxed);
      node = &items[2];
    } else {
      return;
    }
  }
}

}  // namespace

// A local is primitive when its init is, unless a recur gives it another
// type: then Clojure's compiler boxes it and compiles the loop once more,
// as here.
std::vector<StaticType> Translation::loopTypes(const CljVal& form) {
  const auto items = form.items();
  const auto bindings = items[1].items();
  std::vector<StaticType> types;
  const std::size_t outerLocals = localStack.size();
  for (std::size_t i = 0; i + 1 < bindings.size(); i += 2) {
    types.push_back(staticType(bindings[i + 1]));
    bindLocal(bindings[i].symName(), std::string(), types.back());
  }
  std::vector<bool> boxed(types.size(), false);
  for (const CljVal& body : items.subspan(2)) {
    // Only the last form is in tail position; a recur elsewhere is an
    // error that the translation reports.
    if (&body == &items.back()) findRecurMismatches(*this, body, types, boxed);
  }
  unbindLocals(outerLocals);
  bool anyBoxed = false;
  for (std::size_t k = 0; k < types.size(); ++k) {
    if (!boxed[k]) continue;
    types[k] = StaticType::object;
    anyBoxed = true;
  }
  // The types found with the locals primitive are no longer theirs.
  if (anyBoxed) staticTypeMemo.clear();
  return types;
}

}  // namespace pellux::semantic
