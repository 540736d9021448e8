// Syntax-quote: the form that ` makes of the form after it, as Clojure's
// reader expands it. Symbols resolve as the namespace scope resolves them,
// `x#` becomes one fresh name per syntax-quote, `~x` is x and `~@x` splices
// x into the enclosing list, vector, map or set.
#pragma once

#include <cstdint>

#include "reader/clojure_namespaces.hpp"
#include "types/types.hpp"

namespace pellux::clojure {

struct SyntaxQuoteContext {
  CljArena& arena;
  const NamespaceScope& names;
  // The number of the next generated name, counted over the whole reading.
  std::uint64_t& nextId;
};

// The expansion of `form` quoted by the syntax-quote at `offset`. Raises the
// ReaderError "splice not in list" for a ~@ with no collection around it,
// and one for an expansion too large or nested too deep to be of use.
CljVal syntaxQuote(const CljVal& form, std::uint32_t offset, SyntaxQuoteContext& context);

}  // namespace pellux::clojure
