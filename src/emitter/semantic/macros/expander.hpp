// The macro expander of the semantic translation: a form in, the same
// program in the core special forms out
//
//   def if do let* loop* recur fn* letfn* quote var throw try case* . new
//
// with every macro call rewritten by its family (families.hpp), and the
// host shorthands (Foo. x) and (.method x) made the `new` and `.` forms they
// stand for. Forms the expansion makes carry the offset of the form they
// came from; the user's own forms keep theirs. Every list, vector and map
// of the result is new, so no two places in it share one.
//
// Expansion knows the scope of locals, since a local shadows a macro of its
// name as it does in Clojure; special forms are never shadowed. Malformed
// macro calls and malformed binding forms of the core are EmitterError at
// the offending form, with Clojure's message where it has one.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "emitter/semantic/macros/families.hpp"
#include "types/types.hpp"

namespace pellux::macros {

// Whether the name is one of the core special forms.
bool isSpecialForm(std::string_view name);

// Whether the name, unqualified or in clojure.core, is a macro of the
// families.
bool isMacroName(std::string_view name);

// The most macro calls that one form may expand to: a macro that copies
// its body (for does, into a chunked and a plain path) doubles the work of
// each one nested in it, and this ends such a blow-up as an error.
inline constexpr std::size_t maxExpansions = 200000;

class MacroExpander {
 public:
  // The forms made live in `arena`, which must outlive their use.
  explicit MacroExpander(CljArena& arena);

  // The form with every macro call in it expanded.
  CljVal expand(const CljVal& form);
  // The form with only its head expanded, until it is no macro call, as
  // Clojure's macroexpand does: enough to see what a top-level form defines.
  CljVal expandHead(const CljVal& form);

 private:
  const Macro* macroFor(const CljVal& form) const;
  // One step of expandHead; false when the form is no macro call.
  bool expandOnce(CljVal& form);
  CljVal walk(const CljVal& form, std::size_t depth);
  CljVal walkList(const CljVal& form, std::size_t depth);
  CljVal walkItems(const CljVal& form, std::size_t from, std::size_t depth);
  CljVal walkSpecial(const CljVal& form, std::string_view head, std::size_t depth);
  CljVal walkIf(const CljVal& form, std::size_t depth);
  CljVal walkDef(const CljVal& form, std::size_t depth);
  CljVal walkLet(const CljVal& form, std::size_t depth);
  CljVal walkLetfn(const CljVal& form, std::size_t depth);
  CljVal walkFn(const CljVal& form, std::size_t depth);
  CljVal walkArity(const CljVal& arity, std::size_t depth);
  CljVal walkTry(const CljVal& form, std::size_t depth);
  CljVal walkCase(const CljVal& form, std::size_t depth);
  CljVal walkDot(const CljVal& form, std::size_t depth);
  // Locals named as macros, innermost last, and how many of each are bound.
  void bindLocal(const CljVal& name);
  void unbindLocals(std::size_t depth);

  CljArena& arena_;
  std::uint64_t counter_ = 0;
  std::size_t expansions_ = 0;  // of the current form
  std::unordered_map<std::string_view, const Macro*> macros_;
  std::vector<std::string_view> shadowing_;
  std::unordered_map<std::string_view, int> shadowCounts_;
};

}  // namespace pellux::macros
