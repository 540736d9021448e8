// The iteration forms: doseq dotimes while for lazy-seq lazy-cat.
//
// doseq walks each binding's seq with first and next in a loop of its own
// inside the loop of the binding before it; for builds, per binding, a
// function that returns the lazy seq of the rest, as Clojure's does.
// Modifiers (:let :when :while) act on the binding before them: :when
// skips to its next element, :while ends its seq.
#include <functional>
#include <string>

#include "emitter/semantic/macros/families.hpp"

namespace pellux::macros {

namespace {

// A binding vector of doseq or for, in groups: each binding with the
// modifiers that follow it.
struct Group {
  std::size_t binding;       // index of its pattern in the vector
  std::size_t modifiersEnd;  // one past its last modifier's value
};

std::vector<Group> groupsOf(const CljVal& vector, std::string_view what) {
  const auto items = vector.items();
  if (items.size() > 2 * maxExpansionDepth) Expansion::failAt(vector, "Too many bindings in " + std::string(what));
  std::vector<Group> groups;
  for (std::size_t i = 0; i < items.size(); i += 2) {
    const CljVal& key = items[i];
    if (key.kind != ckKeyword) {
      groups.push_back(Group{i, i + 2});
      continue;
    }
    const std::string_view name = key.kwName();
    if ((name != "let" && name != "when" && name != "while") || groups.empty()) {
      Expansion::failAt(key, "Invalid '" + std::string(what) + "' keyword " + printedForm(key));
    }
    if (name == "let" && items[i + 1].kind != ckVector) {
      Expansion::failAt(items[i + 1], ":let in " + std::string(what) + " must be followed by a vector");
    }
    groups.back().modifiersEnd = i + 2;
  }
  return groups;
}

// The body of a doseq at modifier or binding `i`; `next` makes the form
// that goes on with the enclosing binding's next element (none at the top).
CljVal doseqFrom(const Expansion& ex, std::span<const CljVal> items, std::size_t i, std::span<const CljVal> body,
                 const std::function<CljVal()>& next) {
  auto nextOrNil = [&] { return next ? next() : cljNil(); };
  if (i == items.size()) {
    FormList done;
    done.add(ex.symbol("do")).add(body);
    if (next) done.add(next());
    return done.list(ex);
  }
  const CljVal& key = items[i];
  const CljVal& value = items[i + 1];
  const Expansion here = ex.at(key);
  if (isKeyword(key, "let")) return here.call("clojure.core/let", {value, doseqFrom(ex, items, i + 2, body, next)});
  if (isKeyword(key, "when")) return here.call("if", {value, doseqFrom(ex, items, i + 2, body, next), nextOrNil()});
  if (isKeyword(key, "while")) return here.call("if", {value, doseqFrom(ex, items, i + 2, body, next), cljNil()});
  const CljVal seq = here.gensym("seq");
  const auto step = [&] { return here.call("recur", {here.call("clojure.core/next", {seq})}); };
  const CljVal element = here.call("clojure.core/let", {here.vector({key, here.call("clojure.core/first", {seq})}),
                                                        doseqFrom(ex, items, i + 2, body, step)});
  const CljVal loop = here.call(
      "loop*", {here.vector({seq, here.call("clojure.core/seq", {value})}), here.call("if", {seq, element, cljNil()})});
  if (!next) return loop;
  return here.call("do", {loop, next()});
}

CljVal expandDoseq(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  checkBindingVector(form, args, "doseq");
  groupsOf(args[0], "doseq");
  return doseqFrom(ex, args[0].items(), 0, args.subspan(1), {});
}

// (lazy-seq body*) is a seq whose body runs when it is first needed.
CljVal lazySeq(const Expansion& ex, std::span<const CljVal> body) {
  FormList arity;
  arity.add(ex.vector({})).add(body);
  return ex.call("new", {ex.symbol("clojure.lang.LazySeq"), ex.call("fn*", {arity.list(ex)})});
}

CljVal expandLazySeq(const CljVal& form, const Expansion& ex) { return lazySeq(ex, argsOf(form)); }

// (lazy-cat colls*) is (concat (lazy-seq coll)*): no coll is evaluated
// before the seq reaches it.
CljVal expandLazyCat(const CljVal& form, const Expansion& ex) {
  FormList call;
  call.add(ex.symbol("clojure.core/concat"));
  for (const CljVal& coll : argsOf(form)) call.add(lazySeq(ex, std::span(&coll, 1)));
  return call.list(ex);
}

struct ForParts {
  std::span<const CljVal> items;
  std::vector<Group> groups;
  CljVal body;
};

// The modifiers of a group around `inner`, from the innermost out; `skip`
// makes the form that goes on with the next element.
CljVal withModifiers(const Expansion& ex, const ForParts& parts, const Group& group, CljVal inner,
                     const std::function<CljVal()>& skip) {
  for (std::size_t i = group.modifiersEnd; i > group.binding + 2; i -= 2) {
    const CljVal& key = parts.items[i - 2];
    const CljVal& value = parts.items[i - 1];
    const Expansion at = ex.at(key);
    if (isKeyword(key, "let")) inner = at.call("clojure.core/let", {value, inner});
    if (isKeyword(key, "when")) inner = at.call("if", {value, inner, skip()});
    if (isKeyword(key, "while")) inner = at.call("if", {value, inner, cljNil()});
  }
  return inner;
}

// The innermost group over a chunk of a chunked seq: the values of a whole
// chunk are made at once, as Clojure makes them.
CljVal forChunk(const Expansion& ex, const ForParts& parts, const Group& group, const CljVal& iter, const CljVal& seq) {
  const CljVal chunk = ex.gensym("c");
  const CljVal size = ex.gensym("size");
  const CljVal buffer = ex.gensym("b");
  const CljVal index = ex.gensym("i");
  const auto next = [&] { return ex.call("recur", {ex.call("clojure.core/unchecked-inc", {index})}); };
  const CljVal append = ex.call("do", {ex.call("clojure.core/chunk-append", {buffer, parts.body}), next()});
  const CljVal element =
      ex.call("clojure.core/let", {ex.vector({parts.items[group.binding], ex.call("clojure.core/nth", {chunk, index})}),
                                   withModifiers(ex, parts, group, append, next)});
  const CljVal fill =
      ex.call("loop*", {ex.vector({index, ex.call("clojure.core/int", {atOffset(cljInt(0), ex.offset())})}),
                        ex.call("if", {ex.call("clojure.core/<", {index, size}), element, cljBool(true)})});
  const CljVal built = ex.call("clojure.core/chunk", {buffer});
  return ex.call("let*", {ex.vector({chunk, ex.call("clojure.core/chunk-first", {seq}), size,
                                     ex.call("clojure.core/int", {ex.call("clojure.core/count", {chunk})}), buffer,
                                     ex.call("clojure.core/chunk-buffer", {size})}),
                          ex.call("if", {fill,
                                         ex.call("clojure.core/chunk-cons",
                                                 {built, ex.list({iter, ex.call("clojure.core/chunk-rest", {seq})})}),
                                         ex.call("clojure.core/chunk-cons", {built, cljNil()})})});
}

// (fn* iter ([s] (lazy-seq (loop* [s s] ...)))): the seq of the values of
// group `g` and those after it, from the seq s of its binding's values.
CljVal forGroup(const Expansion& ex, const ForParts& parts, std::size_t g) {
  const Group& group = parts.groups[g];
  const CljVal& pattern = parts.items[group.binding];
  const Expansion here = ex.at(pattern);
  const CljVal iter = here.gensym("iter");
  const CljVal seq = here.gensym("s");
  const auto skip = [&] { return here.call("recur", {here.call("clojure.core/rest", {seq})}); };
  const auto restOfSeq = [&] { return here.list({iter, here.call("clojure.core/rest", {seq})}); };
  CljVal walk;
  if (g + 1 < parts.groups.size()) {
    const CljVal innerIter = here.gensym("iterys");
    const CljVal values = here.gensym("fs");
    const CljVal& nextInit = parts.items[parts.groups[g + 1].binding + 1];
    const CljVal inner =
        here.call("let*", {here.vector({innerIter, forGroup(ex, parts, g + 1), values,
                                        here.call("clojure.core/seq", {here.list({innerIter, nextInit})})}),
                           here.call("if", {values, here.call("clojure.core/concat", {values, restOfSeq()}), skip()})});
    walk = here.call("clojure.core/when-first",
                     {here.vector({pattern, seq}), withModifiers(ex, parts, group, inner, skip)});
  } else {
    const CljVal inner = here.call("clojure.core/cons", {parts.body, restOfSeq()});
    const CljVal plain = here.call("clojure.core/let", {here.vector({pattern, here.call("clojure.core/first", {seq})}),
                                                        withModifiers(ex, parts, group, inner, skip)});
    const CljVal either = here.call(
        "if", {here.call("clojure.core/chunked-seq?", {seq}), forChunk(here, parts, group, iter, seq), plain});
    walk = here.call("clojure.core/when-let", {here.vector({seq, here.call("clojure.core/seq", {seq})}), either});
  }
  const CljVal loop = here.call("loop*", {here.vector({seq, seq}), walk});
  return here.call("fn*", {iter, here.list({here.vector({seq}), lazySeq(here, std::span(&loop, 1))})});
}

CljVal expandFor(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  checkBindingVector(form, args, "for");
  ForParts parts{args[0].items(), groupsOf(args[0], "for"), args[1]};
  if (parts.groups.empty()) Expansion::failAt(args[0], "for requires at least one binding");
  const CljVal iter = ex.gensym("iter");
  return ex.call("let*", {ex.vector({iter, forGroup(ex, parts, 0)}), ex.list({iter, parts.items[1]})});
}

CljVal expandDotimes(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  if (args[0].kind != ckVector) Expansion::failAt(args[0], "dotimes requires a vector for its binding");
  if (args[0].items().size() != 2) Expansion::failAt(args[0], "dotimes requires exactly 2 forms in binding vector");
  const CljVal& index = args[0].items()[0];
  const CljVal count = ex.gensym("n");
  FormList body;
  body.add(ex.symbol("do")).add(args.subspan(1));
  body.add(ex.call("recur", {ex.call("clojure.core/unchecked-inc", {index})}));
  const CljVal loop = ex.call("clojure.core/loop",
                              {ex.vector({index, atOffset(cljInt(0), ex.offset())}),
                               ex.call("if", {ex.call("clojure.core/<", {index, count}), body.list(ex), cljNil()})});
  return ex.call("let*", {ex.vector({count, ex.call("clojure.core/long", {args[0].items()[1]})}), loop});
}

CljVal expandWhile(const CljVal& form, const Expansion& ex) {
  const auto args = argsOf(form);
  FormList body;
  body.add(ex.symbol("do")).add(args.subspan(1)).add(ex.call("recur", {}));
  return ex.call("loop*", {ex.vector({}), ex.call("if", {args[0], body.list(ex), cljNil()})});
}

constexpr Macro macros[] = {
    {"doseq", expandDoseq, 1}, {"for", expandFor, 2, 2},    {"dotimes", expandDotimes, 1},
    {"while", expandWhile, 1}, {"lazy-seq", expandLazySeq},     {"lazy-cat", expandLazyCat},
};

}  // namespace

std::span<const Macro> iterationMacros() { return macros; }

}  // namespace pellux::macros
