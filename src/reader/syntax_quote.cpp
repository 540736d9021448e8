/*
 * Rewrites a syntax-quoted form into ordinary code that builds that form when evaluated.
 * syntaxQuote starts one expansion, which walks the form recursively: symbols are resolved or
 * given generated names, collections become calls that join their parts, and unquoted forms go in
 * as they are. Lists are made through one method that counts them against a limit, and the depth
 * of the result is measured before it is returned.
 */
#include "reader/syntax_quote.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/cursor.hpp"

namespace pellux::clojure {

namespace {

using Gensyms = std::map<std::string, std::string, std::less<>>;

// Each syntax-quote makes a form a few times the size of the one it quotes,
// so syntax-quotes nested in one another grow exponentially. An expansion
// of more forms than this, or nested deeper than the reader reads, is an
// error rather than the exhaustion of memory or stack it would lead to.
constexpr std::size_t maxExpansionForms = std::size_t{1} << 22;

struct Expansion {
  SyntaxQuoteContext& context;
  // Lasts for one syntax-quote, so x# is the same symbol throughout that form. The number in the
  // name comes from the shared context, so x# in the next syntax-quote differs.
  Gensyms gensyms;
  std::uint32_t offset;  // of the syntax-quote
  std::size_t made = 0;

  void count(std::size_t forms) {
    made += forms;
    if (made > maxExpansionForms) {
      throw ReaderError("Syntax-quote expansion too large: more than " + std::to_string(maxExpansionForms) + " forms",
                        offset);
    }
  }

  // Every form made carries the offset of the form it stands for, so that
  // errors in it point at the source.
  CljVal symbol(std::string_view name, std::uint32_t at) const { return atOffset(viewSymbol(context.arena, name), at); }
  // For names held in a std::string that dies before the form does, such as a resolved name or an
  // entry of gensyms. symbol makes a view and is given only literals.
  CljVal ownedSymbol(std::string_view name, std::uint32_t at) const {
    return atOffset(cljSymbol(context.arena, name), at);
  }
  CljVal list(std::span<const CljVal> items, std::uint32_t at) {
    // One for the list and one for each item, counted before the list is built. A nested list
    // counts twice, as an item and on its own.
    count(items.size() + 1);
    return atOffset(cljList(context.arena, items), at);
  }
  CljVal quoted(const CljVal& form) {
    const CljVal items[] = {symbol("quote", form.offset), form};
    return list(items, form.offset);
  }

  CljVal expand(const CljVal& form);
  CljVal expandSymbol(const CljVal& form);
  CljVal expandItems(std::span<const CljVal> items, std::uint32_t offset);
  CljVal appliedTo(std::string_view constructor, std::span<const CljVal> items, std::uint32_t offset);
};

// Only the head decides, so a list written out as (clojure.core/unquote x) is treated just like
// ~x.
bool headIs(const CljVal& form, std::string_view name) {
  return form.kind == ckList && !form.items().empty() && form.items()[0].kind == ckSymbol &&
         form.items()[0].symName() == name;
}

bool isUnquote(const CljVal& form) { return headIs(form, "clojure.core/unquote"); }
bool isUnquoteSplicing(const CljVal& form) { return headIs(form, "clojure.core/unquote-splicing"); }

// What ~x and ~@x stand for: x, or nil when nothing follows.
CljVal unquotedForm(const CljVal& form) { return form.items().size() > 1 ? form.items()[1] : cljNil(); }

CljVal Expansion::expandSymbol(const CljVal& form) {
  const std::string_view name = form.symName();
  // A lone # or a name with a slash goes to the resolver instead. With nextId at 7, x# becomes
  // x__7__auto__, and a later x# in the same form finds that entry without using another number.
  if (name.size() > 1 && name.ends_with('#') && name.find('/') == std::string_view::npos) {
    auto found = gensyms.find(name);
    if (found == gensyms.end()) {
      const std::string fresh =
          std::string(name.substr(0, name.size() - 1)) + "__" + std::to_string(context.nextId++) + "__auto__";
      found = gensyms.emplace(std::string(name), fresh).first;
    }
    return quoted(ownedSymbol(found->second, form.offset));
  }
  const std::string resolved = context.names.resolveInSyntaxQuote(name);
  return quoted(resolved == name ? form : ownedSymbol(resolved, form.offset));
}

// (clojure.core/seq (clojure.core/concat PARTS...)), each item a part:
// (clojure.core/list X) for an item, X itself for ~@X.
CljVal Expansion::expandItems(std::span<const CljVal> items, std::uint32_t offset) {
  std::vector<CljVal> parts;
  parts.reserve(items.size() + 1);
  parts.push_back(symbol("clojure.core/concat", offset));
  // (1 ~x ~@y) becomes (seq (concat (list 1) (list x) y)), prefixes left out. Splices are taken
  // out first because expand rejects them.
  for (const CljVal& item : items) {
    if (isUnquoteSplicing(item)) {
      parts.push_back(unquotedForm(item));
      continue;
    }
    const CljVal listed[] = {symbol("clojure.core/list", item.offset),
                             isUnquote(item) ? unquotedForm(item) : expand(item)};
    parts.push_back(list(listed, item.offset));
  }
  const CljVal sequence[] = {symbol("clojure.core/seq", offset), list(parts, offset)};
  return list(sequence, offset);
}

CljVal Expansion::appliedTo(std::string_view constructor, std::span<const CljVal> items, std::uint32_t offset) {
  // apply is needed because a splice adds a number of items known only at evaluation. With no
  // items the sequence is nil, and the constructor is called without arguments.
  const CljVal applied[] = {symbol("clojure.core/apply", offset), symbol(constructor, offset),
                            expandItems(items, offset)};
  return list(applied, offset);
}

CljVal Expansion::expand(const CljVal& form) {
  switch (form.kind) {
    case ckSymbol: return expandSymbol(form);
    case ckList: {
      if (isUnquote(form)) return unquotedForm(form);
      // Reached only when the syntax-quoted form is itself a splice, since expandItems handles
      // those inside collections.
      if (isUnquoteSplicing(form)) throw ReaderError("splice not in list", form.offset);
      // Through expandItems an empty list would evaluate to nil, not to ().
      if (form.items().empty()) {
        const CljVal empty[] = {symbol("clojure.core/list", form.offset)};
        return list(empty, form.offset);
      }
      return expandItems(form.items(), form.offset);
    }
    case ckVector: return appliedTo("clojure.core/vector", form.items(), form.offset);
    case ckSet: return appliedTo("clojure.core/hash-set", form.items(), form.offset);
    case ckMap: {
      // hash-map takes alternating arguments, so each key must come just before its value.
      std::vector<CljVal> keysAndValues;
      keysAndValues.reserve(2 * form.pairs().size());
      for (const CljPair& pair : form.pairs()) {
        keysAndValues.push_back(pair.key);
        keysAndValues.push_back(pair.value);
      }
      return appliedTo("clojure.core/hash-map", keysAndValues, form.offset);
    }
    case ckKeyword:
    case ckString:
    case ckChar:
    case ckInt:
    case ckFloat:
    case ckBigInt:
    case ckRatio:
    case ckBigDec: return form;
    case ckNil:
    case ckBool:
    case ckRegex: return quoted(form);
  }
  return quoted(form);
}

// How deep the form nests, found without recursion.
std::size_t nestingOf(const CljVal& form) {
  std::size_t deepest = 0;
  std::vector<std::pair<const CljVal*, std::size_t>> pending{{&form, 0}};
  while (!pending.empty()) {
    // Copied, not referenced, because pop_back destroys the entry.
    const auto [at, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    if (at->kind == ckList || at->kind == ckVector || at->kind == ckSet) {
      for (const CljVal& item : at->items()) pending.emplace_back(&item, depth + 1);
    } else if (at->kind == ckMap) {
      for (const CljPair& pair : at->pairs()) {
        pending.emplace_back(&pair.key, depth + 1);
        pending.emplace_back(&pair.value, depth + 1);
      }
    }
  }
  return deepest;
}

}  // namespace

CljVal syntaxQuote(const CljVal& form, std::uint32_t offset, SyntaxQuoteContext& context) {
  Expansion expansion{context, {}, offset};
  const CljVal expanded = expansion.expand(form);
  // An expansion nests deeper than its source: in (1) the 1 is at depth 1, in (seq (concat (list
  // 1))) at depth 3. A form within the limit can therefore still fail here.
  if (nestingOf(expanded) > static_cast<std::size_t>(maxNestingDepth)) {
    throw ReaderError("Nesting too deep: more than " + std::to_string(maxNestingDepth) +
                          " levels in the expansion of the syntax-quote at position " + std::to_string(offset),
                      offset);
  }
  return expanded;
}

}  // namespace pellux::clojure
