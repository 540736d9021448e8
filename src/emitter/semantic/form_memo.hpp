// What the translation has worked out about the forms of one top-level form,
// keyed by the form's address.
//
// The translation asks about nearly every sub-form (does it need statements,
// what is its static type, was it bound to a temporary), and forgets it all
// after each top-level form. A node-based map allocates and frees a node for
// each answer; here the answers sit in one flat array probed linearly, and
// forgetting is a new generation number, not a sweep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "emitter/semantic/stamped_table.hpp"

namespace pellux::semantic {

template <typename Value>
class FormMemo {
 public:
  // The value noted for the form, or nullptr.
  Value* find(const void* form) {
    if (table_.empty()) return nullptr;
    Slot* slot = table_.find(hashOf(form), [form](const Slot& candidate) { return candidate.form == form; });
    return slot == nullptr ? nullptr : &slot->value;
  }
  // Notes a value for a form that has none yet.
  void add(const void* form, Value value) { table_.add(Slot{form, 0, value}); }
  // Forgets every form.
  void clear() { table_.clear(); }

 private:
  static std::size_t hashOf(const void* form) {
    const auto bits = reinterpret_cast<std::uintptr_t>(form);
    return static_cast<std::size_t>((bits >> 4) * 0x9E3779B97F4A7C15u >> 20);
  }
  struct Slot {
    const void* form = nullptr;
    std::uint32_t generation = 0;
    Value value{};
    std::size_t start() const { return hashOf(form); }
  };

  StampedTable<Slot> table_{16};
};

}  // namespace pellux::semantic
