// What the translation must know of a whole program before it emits its
// first form: the names that its top-level forms define (with `def` or
// `defn`, also inside a top-level `do`) and declare (with `declare`).
//
// Both passes of `build` would otherwise read the whole text into values;
// the first needs only these names, so it scans the text for them without
// making a value. The scan agrees with the forms the reader makes of every
// text the reader reads whole. Where the reader refuses a text, the scan may
// stop early or report other names: such a text is never translated, since
// the reader's error is what the translation reports.
#pragma once

#include <cstddef>
#include <string_view>

#include "types/types.hpp"

namespace pellux::semantic {

// One definition or declaration of a top-level name, as far as the
// translation needs to know it before it emits anything.
struct Definition {
  enum class Kind { def, defn, declare };
  std::string_view name;
  Kind kind = Kind::def;
  // A def with a value, or a defn: the name holds a value once it has run.
  bool binds = false;
  // A defn whose parameters are one vector: how many there are; else -1.
  int arity = -1;
  // Where the top-level form that holds it starts.
  std::size_t formOffset = 0;
};

class DefinitionSink {
 public:
  virtual void found(const Definition& definition) = 0;

 protected:
  ~DefinitionSink() = default;
};

// The name of the symbol that heads a list, or "" for any other form.
inline std::string_view headName(const CljVal& form) {
  if (form.kind != ckList || form.items().empty() || form.items()[0].kind != ckSymbol) return {};
  return form.items()[0].symName();
}

// The definitions and declarations of one top-level form.
void formDefinitions(const CljVal& form, DefinitionSink& sink);

// Those of every top-level form of a text, in order.
void scanDefinitions(std::string_view text, DefinitionSink& sink);

}  // namespace pellux::semantic
