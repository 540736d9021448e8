// The walk of expansion: a macro call is rewritten and walked again; a core
// form is walked into as its scoping says (the names it binds are locals in
// its body, a quoted form is data); any other list is a call whose items
// are walked.
#include "emitter/semantic/macros/expander.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace pellux::macros {

namespace {

// expandOnce tests this table before macros and shorthands, so a head listed here is neither
// expanded nor hidden by a local. The size has to match the entries: with fewer, the array would
// hold an empty name as well, and isSpecialForm("") would be true.
constexpr std::array<std::string_view, 16> specialForms = {
    "def",   "if",  "do",    "let*", "loop*", "recur", "fn*", "letfn*",
    "quote", "var", "throw", "try",  "case*", ".",     "new", "set!",
};

constexpr std::string_view corePrefix = "clojure.core/";

// A list, vector or set like `form`, at its offset, of other items.
CljVal sameKind(CljArena& arena, const CljVal& form, std::span<const CljVal> items) {
  switch (form.kind) {
    case ckVector: return atOffset(cljVector(arena, items), form.offset);
    case ckSet: return atOffset(cljSet(arena, items), form.offset);
    default: return atOffset(cljList(arena, items), form.offset);
  }
}

CljVal symbolAt(CljArena& arena, std::string_view name, std::uint32_t offset) {
  return atOffset(viewSymbol(arena, name), offset);
}

// The length test keeps the symbol `/` unqualified, so it can be bound as a local; `a/b` counts as
// qualified.
bool hasNamespace(std::string_view name) { return name.size() > 1 && name.find('/') != std::string_view::npos; }

// (.method target args...) and (Class. args...), the host shorthands.
bool isMethodShorthand(std::string_view name) {
  // `.` alone is a special form, and `..` would otherwise be read as a call of a member named `.`.
  return name.size() > 1 && name[0] == '.' && name != ".." && !hasNamespace(name);
}

bool isConstructorShorthand(std::string_view name) {
  return name.size() > 1 && name.back() == '.' && name[0] != '.' && !hasNamespace(name);
}

}  // namespace

bool isSpecialForm(std::string_view name) {
  return std::find(specialForms.begin(), specialForms.end(), name) != specialForms.end();
}

namespace {

// The array is a temporary, but its spans view the families' own tables. MacroExpander keeps
// pointers to the entries, so those tables must outlive every expander.
std::array<std::span<const Macro>, 9> families() {
  return {definitionMacros(), bindingMacros(), conditionalMacros(), threadingMacros(),
          iterationMacros(),  errorMacros(),   stateMacros(),       namespaceMacros(),
          multimethodMacros()};
}

}  // namespace

// Looks at the name alone: locals that hide a macro are macroFor's concern. `assert` and
// `clojure.core/assert` both give true.
bool isMacroName(std::string_view name) {
  if (name.starts_with(corePrefix)) name.remove_prefix(corePrefix.size());
  for (const std::span<const Macro> family : families()) {
    for (const Macro& macro : family) {
      if (macro.name == name) return true;
    }
  }
  return false;
}

MacroExpander::MacroExpander(CljArena& arena) : arena_(arena) {
  for (const std::span<const Macro> family : families()) {
    // emplace keeps the first entry of a name, so if two families define the same macro, the
    // earlier one in families() wins.
    for (const Macro& macro : family) macros_.emplace(macro.name, &macro);
  }
}

CljVal MacroExpander::expand(const CljVal& form) {
  // The budget starts afresh for each form, while counter_, which goes to every Expansion for its
  // fresh names, carries on from the previous form.
  expansions_ = 0;
  return walk(form, 0);
}

CljVal MacroExpander::expandHead(const CljVal& form) {
  CljVal expanded = form;
  // expandOnce replaces `expanded` in place, so the empty body repeats it until no step applies.
  // (Foo. x) becomes (new Foo x) and stops there, since `new` is a special form.
  while (expandOnce(expanded)) {
  }
  return expanded;
}

// The macro a call of `form` is, or nullptr: its head names one, in
// clojure.core or unqualified and not hidden by a local.
const Macro* MacroExpander::macroFor(const CljVal& form) const {
  const std::string_view head = headName(form);
  if (head.empty()) return nullptr;
  const bool qualified = head.starts_with(corePrefix);
  const std::string_view name = qualified ? head.substr(corePrefix.size()) : head;
  const auto found = macros_.find(name);
  if (found == macros_.end()) return nullptr;
  // Only the unqualified spelling can be hidden: under a local named `assert`, (assert x) is a
  // call of that local, while (clojure.core/assert x) is still the macro.
  if (!qualified && shadowCounts_.contains(name)) return nullptr;
  return found->second;
}

bool MacroExpander::expandOnce(CljVal& form) {
  const std::string_view head = headName(form);
  if (head.empty() || isSpecialForm(head)) return false;
  if (const Macro* macro = macroFor(form)) {
    // The head is not counted. An expander may index its arguments on the strength of this check:
    // expandAssert reads args[0] untested because its entry asks for at least 1, so (assert) fails
    // here with a count of 0.
    const int count = static_cast<int>(form.items().size()) - 1;
    if (count < macro->least || (macro->most != anyCount && count > macro->most)) {
      throw EmitterError(
          "Wrong number of args (" + std::to_string(count) + ") passed to: clojure.core/" + std::string(macro->name),
          form.offset);
    }
    // Macro calls count towards the limit, the host shorthands below do not. The 200000th call
    // still passes and the next one throws.
    if (++expansions_ > maxExpansions) throw EmitterError("Macro expansion too large", form.offset);
    const std::uint32_t offset = form.offset == noOffset ? 0 : form.offset;
    form = macro->expand(form, Expansion(arena_, offset, counter_));
    return true;
  }
  // Reached with a head in shadowCounts_ when a local hides a macro of that name. The list is then
  // an ordinary call, and must not be tried as a shorthand either.
  if (shadowCounts_.contains(head)) return false;
  const auto items = form.items();
  if (isMethodShorthand(head)) {
    if (items.size() < 2)
      throw EmitterError("Malformed member expression, expecting (.member target ...)", form.offset);
    // (.foo x 1) becomes (. x foo 1). Just the first dot is cut off, so (.-f x) becomes (. x -f)
    // with its dash kept.
    FormList dot;
    dot.add(symbolAt(arena_, ".", items[0].offset)).add(items[1]);
    dot.add(atOffset(cljSymbol(arena_, head.substr(1)), items[0].offset)).add(items.subspan(2));
    form = atOffset(cljList(arena_, dot.items()), form.offset);
    return true;
  }
  if (isConstructorShorthand(head)) {
    FormList construct;
    construct.add(symbolAt(arena_, "new", items[0].offset));
    construct.add(atOffset(cljSymbol(arena_, head.substr(0, head.size() - 1)), items[0].offset));
    construct.add(items.subspan(1));
    form = atOffset(cljList(arena_, construct.items()), form.offset);
    return true;
  }
  return false;
}

// The depth bounds the recursion, so that deeply nested input ends in an EmitterError and not in
// an exhausted stack. It grows with nesting; rewriting a macro call in place does not add to it.
CljVal MacroExpander::walk(const CljVal& form, std::size_t depth) {
  if (depth > maxExpansionDepth) throw EmitterError("Form nested too deeply after macro expansion", form.offset);
  switch (form.kind) {
    case ckList: return walkList(form, depth);
    case ckVector:
    case ckSet: return walkItems(form, 0, depth);
    // Keys are walked like values, since a map literal evaluates both. The pairs keep their order.
    case ckMap: {
      std::vector<CljPair> pairs;
      pairs.reserve(form.pairs().size());
      for (const CljPair& pair : form.pairs())
        pairs.push_back({walk(pair.key, depth + 1), walk(pair.value, depth + 1)});
      return atOffset(cljMap(arena_, pairs), form.offset);
    }
    default: return form;
  }
}

CljVal MacroExpander::walkList(const CljVal& form, std::size_t depth) {
  CljVal expanded = form;
  while (expandOnce(expanded)) {
    // A macro may return something other than a list, a vector or a symbol for instance. That goes
    // back to walk, as the code below takes `expanded` for a list.
    if (expanded.kind != ckList) return walk(expanded, depth);
  }
  const std::string_view head = headName(expanded);
  if (!head.empty() && isSpecialForm(head)) return walkSpecial(expanded, head, depth);
  // Starts at 0 because the head of a call can itself be a form to expand, as in ((fn [x] x) 1).
  return walkItems(expanded, 0, depth);
}

// The form with its items from `from` on walked.
CljVal MacroExpander::walkItems(const CljVal& form, std::size_t from, std::size_t depth) {
  const auto items = form.items();
  // Starts from a copy, so the items before `from` stay as they are. A `from` at or past the end
  // walks nothing and still builds a new form.
  std::vector<CljVal> walked(items.begin(), items.end());
  for (std::size_t i = from; i < items.size(); ++i) walked[i] = walk(items[i], depth + 1);
  return sameKind(arena_, form, walked);
}

CljVal MacroExpander::walkSpecial(const CljVal& form, std::string_view head, std::size_t depth) {
  // Starting at the end leaves the quoted form untouched: (quote (assert x)) must stay a list of
  // two symbols.
  if (head == "quote" || head == "var") return walkItems(form, form.items().size(), depth);
  if (head == "if") return walkIf(form, depth);
  if (head == "def") return walkDef(form, depth);
  if (head == "let*" || head == "loop*") return walkLet(form, depth);
  if (head == "letfn*") return walkLetfn(form, depth);
  if (head == "fn*") return walkFn(form, depth);
  if (head == "try") return walkTry(form, depth);
  if (head == "case*") return walkCase(form, depth);
  if (head == ".") return walkDot(form, depth);
  // new and set! name their class or place first.
  if (head == "new" || head == "set!") return walkItems(form, 2, depth);
  // What remains is do, recur and throw, whose items after the head are all ordinary expressions.
  return walkItems(form, 1, depth);
}

// A chain of ifs in else position (what cond becomes) is walked in a loop,
// so that its length costs no depth.
CljVal MacroExpander::walkIf(const CljVal& form, std::size_t depth) {
  // A link holds the walked parts of one `if` until its else is known; the lists are built
  // afterwards, from the innermost outwards.
  struct Link {
    std::uint32_t offset;
    CljVal head, test, then;
  };
  std::vector<Link> chain;
  std::optional<CljVal> rest;  // the walked else of the last link
  CljVal node = form;
  while (true) {
    const auto items = node.items();
    // The wrong number of arguments is the translation's to report.
    if (items.size() != 3 && items.size() != 4) {
      // Links already collected are still built around this malformed node, so it keeps its place
      // in the result.
      rest = walkItems(node, 1, depth);
      break;
    }
    chain.push_back(Link{node.offset, items[0], walk(items[1], depth + 1), walk(items[2], depth + 1)});
    // Without an else, `rest` stays empty and the innermost `if` is rebuilt with three items, not
    // with an added nil.
    if (items.size() == 3) break;
    CljVal otherwise = items[3];
    // Expanding the else here lets a macro that becomes an `if` extend the chain: in (if a b
    // (assert x)) the assert turns into the second link. Left to walk, it would cost a level of
    // depth.
    while (expandOnce(otherwise)) {
    }
    if (headName(otherwise) != "if") {
      rest = walk(otherwise, depth + 1);
      break;
    }
    node = otherwise;
  }
  // For (if a 1 (if b 2 3)) the chain is a, b and `rest` is 3. The first round makes (if b 2 3),
  // the second puts that into (if a 1 ...). `rest` is set by the end, as either the chain has a
  // link or the loop stored a form.
  for (std::size_t i = chain.size(); i-- > 0;) {
    const Link& link = chain[i];
    std::vector<CljVal> items = {link.head, link.test, link.then};
    if (rest) items.push_back(*rest);
    rest = atOffset(cljList(arena_, items), link.offset);
  }
  return *rest;
}

CljVal MacroExpander::walkDef(const CljVal& form, std::size_t depth) {
  const auto items = form.items();
  // (def name "doc" init): the documentation goes.
  if (items.size() == 4 && items[2].kind == ckString) {
    const CljVal kept[] = {items[0], items[1], walk(items[3], depth + 1)};
    return sameKind(arena_, form, kept);
  }
  // The name at index 1 is not walked, and (def x) has nothing after it to walk.
  return walkItems(form, 2, depth);
}

void MacroExpander::bindLocal(const CljVal& name) {
  // Other names cannot change what macroFor finds, so they are not recorded. Names are stored as
  // views, whose text must live until unbindLocals drops them.
  if (name.kind != ckSymbol || !macros_.contains(name.symName())) return;
  shadowing_.push_back(name.symName());
  ++shadowCounts_[name.symName()];
}

// `depth` is the size of shadowing_ that the caller saved before binding, not a nesting depth.
// Every scope has to restore its own size, or its locals would go on hiding macros in the forms
// that follow.
void MacroExpander::unbindLocals(std::size_t depth) {
  while (shadowing_.size() > depth) {
    const auto count = shadowCounts_.find(shadowing_.back());
    // With `assert` bound in two nested scopes, leaving the inner one takes the count from 2 to 1
    // and the macro stays hidden. At 0 the entry must go, because the lookups test for its
    // presence and not its count.
    if (--count->second == 0) shadowCounts_.erase(count);
    shadowing_.pop_back();
  }
}

namespace {

// The core binding forms take plain symbols, so a destructuring pattern that gets this far is an
// error.
void checkLocalName(const CljVal& name) {
  if (name.kind != ckSymbol) {
    throw EmitterError("Bad binding form, expected symbol, got: " + printedForm(name), name.offset);
  }
  if (hasNamespace(name.symName())) {
    throw EmitterError("Can't let qualified name: " + std::string(name.symName()), name.offset);
  }
}

// The binding vector of let*, loop* and letfn*, checked.
std::span<const CljVal> bindingPairs(const CljVal& form) {
  const auto items = form.items();
  if (items.size() < 2 || items[1].kind != ckVector) {
    throw EmitterError("Bad binding form, expected vector", (items.size() < 2 ? form : items[1]).offset);
  }
  if (items[1].items().size() % 2 != 0) {
    throw EmitterError("Bad binding form, expected matched symbol expression pairs", items[1].offset);
  }
  // The span views the items of `form` and is valid no longer than they are. An empty vector
  // passes and gives no pairs.
  return items[1].items();
}

}  // namespace

CljVal MacroExpander::walkLet(const CljVal& form, std::size_t depth) {
  const auto pairs = bindingPairs(form);
  const std::size_t outer = shadowing_.size();
  std::vector<CljVal> bindings;
  bindings.reserve(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    checkLocalName(pairs[i]);
    bindings.push_back(pairs[i]);
    // The value is walked before its name is bound: in (let* [assert (assert x)] (assert y)) the
    // first call is the macro and the second calls the local. Later values in the same vector see
    // the local too.
    bindings.push_back(walk(pairs[i + 1], depth + 1));
    bindLocal(pairs[i]);
  }
  const auto items = form.items();
  std::vector<CljVal> result = {items[0], sameKind(arena_, items[1], bindings)};
  for (const CljVal& body : items.subspan(2)) result.push_back(walk(body, depth + 1));
  unbindLocals(outer);
  return sameKind(arena_, form, result);
}

CljVal MacroExpander::walkLetfn(const CljVal& form, std::size_t depth) {
  const auto pairs = bindingPairs(form);
  const std::size_t outer = shadowing_.size();
  // All names are bound before any function is walked, unlike in walkLet, since the functions may
  // call each other whatever their order.
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    checkLocalName(pairs[i]);
    bindLocal(pairs[i]);
  }
  std::vector<CljVal> bindings;
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    bindings.push_back(pairs[i]);
    bindings.push_back(walk(pairs[i + 1], depth + 1));
  }
  const auto items = form.items();
  std::vector<CljVal> result = {items[0], sameKind(arena_, items[1], bindings)};
  for (const CljVal& body : items.subspan(2)) result.push_back(walk(body, depth + 1));
  unbindLocals(outer);
  return sameKind(arena_, form, result);
}

namespace {

// How many fixed parameters an arity has, and whether it takes a rest.
struct ArityShape {
  std::size_t fixed = 0;
  bool variadic = false;
};

// The parameter vector of one arity, checked as Clojure's compiler does.
ArityShape checkParams(const CljVal& params) {
  ArityShape shape;
  // `&` moves from required to rest, and the name after it to done. [a b & more] gives fixed 2 and
  // variadic; [a & b c] throws at c, and a second `&` throws in either later state.
  enum { required, rest, done } state = required;
  for (const CljVal& param : params.items()) {
    if (param.kind != ckSymbol) throw EmitterError("fn params must be Symbols", param.offset);
    if (hasNamespace(param.symName())) {
      throw EmitterError("Can't use qualified name as parameter: " + std::string(param.symName()), param.offset);
    }
    if (param.symName() == "&") {
      if (state != required) throw EmitterError("Invalid parameter list", param.offset);
      state = rest;
      continue;
    }
    if (state == done) throw EmitterError("Unexpected parameter", param.offset);
    if (state == rest) {
      shape.variadic = true;
      state = done;
    } else {
      ++shape.fixed;
    }
  }
  // The rest parameter is not in the count, so 20 parameters and a rest pass.
  if (shape.fixed > 20) throw EmitterError("Can't specify more than 20 params", params.offset);
  return shape;
}

}  // namespace

CljVal MacroExpander::walkArity(const CljVal& arity, std::size_t depth) {
  const auto items = arity.items();
  const std::size_t outer = shadowing_.size();
  // Reads items[0] unchecked: walkFn has made sure that the arity is a list starting with a
  // vector. The parameters are bound together, as none has a value to walk.
  for (const CljVal& param : items[0].items()) bindLocal(param);
  const CljVal walked = walkItems(arity, 1, depth);
  unbindLocals(outer);
  return walked;
}

// (fn* name? ([params*] body*)+), also written (fn* name? [params*] body*),
// which becomes the first.
CljVal MacroExpander::walkFn(const CljVal& form, std::size_t depth) {
  auto items = form.items();
  std::vector<CljVal> result = {items[0]};
  std::size_t first = 1;
  const std::size_t outer = shadowing_.size();
  if (items.size() > 1 && items[1].kind == ckSymbol) {
    result.push_back(items[1]);
    // The function's own name is a local in all its arities, so in (fn* assert ([x] (assert x)))
    // the inner call is a recursion and not the macro.
    bindLocal(items[1]);
    first = 2;
  }
  const auto rest = items.subspan(first);
  std::vector<CljVal> arities;
  if (!rest.empty() && rest[0].kind == ckVector) {
    // (fn* [x] x) gets its items wrapped as the single arity ([x] x), so that the loop below
    // handles one shape.
    arities.push_back(atOffset(cljList(arena_, rest), rest[0].offset));
  } else {
    arities.assign(rest.begin(), rest.end());
  }
  std::vector<ArityShape> shapes;
  for (const CljVal& arity : arities) {
    if (arity.kind != ckList || arity.items().empty() || arity.items()[0].kind != ckVector) {
      throw EmitterError("Invalid fn* arity, expected ([params*] body*)", arity.offset);
    }
    const ArityShape shape = checkParams(arity.items()[0]);
    // Comparing with the earlier arities covers every pair, in whichever order they are written.
    for (const ArityShape& other : shapes) {
      if (shape.variadic && other.variadic) {
        throw EmitterError("Can't have more than 1 variadic overload", arity.offset);
      }
      if (!shape.variadic && !other.variadic && shape.fixed == other.fixed) {
        throw EmitterError("Can't have 2 overloads with same arity", arity.offset);
      }
      // These two matter when exactly one of the pair is variadic. [a b c] beside [a & r] throws,
      // as 3 > 1; [a] beside it passes, as 1 > 1 is false.
      const ArityShape& variadic = shape.variadic ? shape : other;
      const ArityShape& fixed = shape.variadic ? other : shape;
      if (shape.variadic != other.variadic && fixed.fixed > variadic.fixed) {
        throw EmitterError("Can't have fixed arity function with more params than variadic function", arity.offset);
      }
    }
    shapes.push_back(shape);
    result.push_back(walkArity(arity, depth + 1));
  }
  unbindLocals(outer);
  return sameKind(arena_, form, result);
}

// (try body* (catch Class name body*)* (finally body*)?)
CljVal MacroExpander::walkTry(const CljVal& form, std::size_t depth) {
  const auto items = form.items();
  std::vector<CljVal> result = {items[0]};
  // Set by the first catch; from then on a plain body form is an error. A finally needs no flag,
  // since it must be the last item.
  bool inClauses = false;
  for (std::size_t i = 1; i < items.size(); ++i) {
    const CljVal& item = items[i];
    const std::string_view head = headName(item);
    if (head == "finally") {
      if (i + 1 != items.size()) throw EmitterError("finally clause must be last in try expression", item.offset);
      result.push_back(walkItems(item, 1, depth));
      continue;
    }
    if (head != "catch") {
      if (inClauses) throw EmitterError("Only catch or finally clause can follow catch in try expression", item.offset);
      result.push_back(walk(item, depth + 1));
      continue;
    }
    inClauses = true;
    const auto clause = item.items();
    if (clause.size() < 3 || clause[1].kind != ckSymbol) {
      throw EmitterError("catch requires a class name and a local: (catch Class name body*)", item.offset);
    }
    if (clause[2].kind != ckSymbol || hasNamespace(clause[2].symName())) {
      throw EmitterError("Bad binding form, expected symbol, got: " + printedForm(clause[2]), clause[2].offset);
    }
    const std::size_t outer = shadowing_.size();
    // The local is bound for this clause's body alone, so neither the try body nor another catch
    // sees it.
    bindLocal(clause[2]);
    // Starts at 3 to leave `catch`, the class and the local as written. The body may be empty.
    result.push_back(walkItems(item, 3, depth));
    unbindLocals(outer);
  }
  return sameKind(arena_, form, result);
}

// (case* value default [constants] result ...): the constants are data.
CljVal MacroExpander::walkCase(const CljVal& form, std::size_t depth) {
  const auto items = form.items();
  std::vector<CljVal> result(items.begin(), items.end());
  for (std::size_t i = 1; i < items.size(); ++i) {
    // In (case* v d [1 2] a [3] b) the constants are at 3 and 5, and the results at 4 and 6.
    // Walking a constant would expand a list in it, such as (assert x), that is meant to be
    // compared as data.
    const bool constants = i >= 3 && (i - 3) % 2 == 0;
    if (!constants) result[i] = walk(items[i], depth + 1);
  }
  return sameKind(arena_, form, result);
}

// (. target member args*) or (. target (member args*)).
CljVal MacroExpander::walkDot(const CljVal& form, std::size_t depth) {
  const auto items = form.items();
  if (items.size() < 3) throw EmitterError("Malformed member expression", form.offset);
  std::vector<CljVal> result(items.begin(), items.end());
  result[1] = walk(items[1], depth + 1);
  if (items[2].kind == ckList) {
    // Walked from 1 and not through walkList, because the head is a member name: a member called
    // `assert` must not be expanded as the macro.
    result[2] = walkItems(items[2], 1, depth + 1);
  } else {
    for (std::size_t i = 3; i < items.size(); ++i) result[i] = walk(items[i], depth + 1);
  }
  return sameKind(arena_, form, result);
}

}  // namespace pellux::macros
