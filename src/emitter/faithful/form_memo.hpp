// What the translation has worked out about the forms of one top-level form,
// keyed by the form's address.
//
// The translation asks about nearly every sub-form (does it need statements,
// what is its static type, was it bound to a temporary), and forgets it all
// after each top-level form. A node-based map allocates and frees a node for
// each answer; here the answers sit in one flat array probed linearly, and
// forgetting is a new generation number, not a sweep.
#pragma once

#include <cstdint>
#include <vector>

namespace pellux::faithful {

template <typename Value>
class FormMemo {
 public:
  FormMemo() : slots_(16) {}

  // The value noted for the form, or nullptr.
  Value* find(const void* form) {
    if (count_ == 0) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hashOf(form) & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.generation != generation_) return nullptr;
      if (slot.form == form) return &slot.value;
    }
  }
  // Notes a value for a form that has none yet.
  void add(const void* form, Value value) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hashOf(form) & mask;
    while (slots_[at].generation == generation_) at = (at + 1) & mask;
    slots_[at] = Slot{form, generation_, value};
    ++count_;
  }
  // Forgets every form.
  void clear() {
    if (count_ == 0) return;
    count_ = 0;
    if (++generation_ == 0) {
      // After four billion generations the stamps could repeat: start over.
      for (Slot& slot : slots_) slot.generation = 0;
      generation_ = 1;
    }
  }

 private:
  struct Slot {
    const void* form = nullptr;
    std::uint32_t generation = 0;
    Value value{};
  };
  static std::size_t hashOf(const void* form) {
    const auto bits = reinterpret_cast<std::uintptr_t>(form);
    return static_cast<std::size_t>((bits >> 4) * 0x9E3779B97F4A7C15u >> 20);
  }
  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    count_ = 0;
    for (const Slot& slot : old) {
      if (slot.generation == generation_) add(slot.form, slot.value);
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::uint32_t generation_ = 1;
};

}  // namespace pellux::faithful
