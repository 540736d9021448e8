// What a macro builds its expansion with: new forms in the expander's arena,
// each placed at the offset of the form the macro was called as, so that a
// translation error or a run-time message about generated code points at
// the user's text; fresh names that no user code can capture; and the error
// a malformed call raises.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "types/types.hpp"

namespace pellux::macros {

// The deepest nesting of forms that expansion makes and walks; one level
// deeper is an EmitterError. Macros nest what the source writes flat
// (a cond of many clauses is that many ifs, one inside the other), so this
// is more than the reader's own bound, and well within the stack.
inline constexpr std::size_t maxExpansionDepth = 4000;

class Expansion {
 public:
  // `counter` numbers the fresh names of a whole program, so that two
  // expansions never make the same one.
  Expansion(CljArena& arena, std::uint32_t offset, std::uint64_t& counter)
      : arena_(arena), offset_(offset), counter_(counter) {}

  std::uint32_t offset() const { return offset_; }
  CljArena& arena() const { return arena_; }
  // The same builder for forms that stand for `form`: what is made for one
  // step of a threading macro is placed at that step.
  Expansion at(const CljVal& form) const {
    return Expansion(arena_, form.offset == noOffset ? offset_ : form.offset, counter_);
  }

  // `name` must outlive the forms (a literal, or text of a form).
  CljVal symbol(std::string_view name) const { return atOffset(viewSymbol(arena_, name), offset_); }
  CljVal keyword(std::string_view name) const { return atOffset(viewKeyword(arena_, name), offset_); }
  CljVal string(std::string_view text) const { return atOffset(cljString(arena_, text), offset_); }
  // A symbol, keyword or string whose text is copied.
  CljVal copied(CljKind kind, std::string_view text) const;
  CljVal list(std::span<const CljVal> items) const { return atOffset(cljList(arena_, items), offset_); }
  CljVal list(std::initializer_list<CljVal> items) const { return list(std::span(items.begin(), items.size())); }
  CljVal vector(std::span<const CljVal> items) const { return atOffset(cljVector(arena_, items), offset_); }
  CljVal vector(std::initializer_list<CljVal> items) const { return vector(std::span(items.begin(), items.size())); }
  // (head items...)
  CljVal call(std::string_view head, std::span<const CljVal> items) const;
  CljVal call(std::string_view head, std::initializer_list<CljVal> items) const {
    return call(head, std::span(items.begin(), items.size()));
  }
  // (head first items...)
  CljVal call(std::string_view head, const CljVal& first, std::span<const CljVal> items) const;
  // (quote form)
  CljVal quoted(const CljVal& form) const { return call("quote", {form}); }

  // A fresh symbol `prefix__N`; Clojure's own expansions name theirs so.
  CljVal gensym(std::string_view prefix) const;

  [[noreturn]] void fail(const std::string& message) const { throw EmitterError(message, offset_); }
  [[noreturn]] static void failAt(const CljVal& form, const std::string& message);

 private:
  CljArena& arena_;
  std::uint32_t offset_;
  std::uint64_t& counter_;
};

// Parts of forms that the macros look at.
bool isSymbol(const CljVal& form, std::string_view name);
bool isKeyword(const CljVal& form, std::string_view name);
// The name of the symbol at the head of a list, or "".
std::string_view headName(const CljVal& form);
// The items after the head of a list.
inline std::span<const CljVal> argsOf(const CljVal& form) { return form.items().subspan(1); }
// A printed form for an error message.
std::string printedForm(const CljVal& form);

// The builder of an expansion's list whose length is not known beforehand.
class FormList {
 public:
  FormList& add(const CljVal& form) {
    items_.push_back(form);
    return *this;
  }
  FormList& add(std::span<const CljVal> forms) {
    items_.insert(items_.end(), forms.begin(), forms.end());
    return *this;
  }
  FormList& add(const CljVal& name, const CljVal& init) { return add(name).add(init); }
  std::span<const CljVal> items() const { return items_; }
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  CljVal list(const Expansion& ex) const { return ex.list(items_); }
  CljVal vector(const Expansion& ex) const { return ex.vector(items_); }

 private:
  std::vector<CljVal> items_;
};

}  // namespace pellux::macros
