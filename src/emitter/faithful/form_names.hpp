// The names met in one top-level form, each with a number the caller gives.
//
// A form uses a handful of names, most of them several times; a name is
// looked up in the program's large tables once per form and found here
// after that, in a small table that stays in the cache. The keys are views
// of the form's own text, which outlives the form's translation, and
// forgetting them all is a new generation number.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "emitter/faithful/name_table.hpp"

namespace pellux::faithful {

class FormNames {
 public:
  static constexpr std::uint32_t absent = 0xFFFFFFFFu;

  FormNames() : slots_(64) {}

  // The number given with the name, or `absent`; `hash` is the name's
  // NameTable::hashOf.
  std::uint32_t find(std::string_view name, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.generation != generation_) return absent;
      if (slot.hash == hash && sameText(std::string_view(slot.data, slot.size), name)) return slot.value;
    }
  }
  // Adds a name that `find` does not know.
  void add(std::string_view name, std::uint32_t hash, std::uint32_t value) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    place(Slot{name.data(), name.size(), hash, generation_, value});
    ++count_;
  }
  void clear() {
    if (count_ == 0) return;
    count_ = 0;
    if (++generation_ == 0) {
      for (Slot& slot : slots_) slot.generation = 0;
      generation_ = 1;
    }
  }

 private:
  struct Slot {
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint32_t hash = 0;
    std::uint32_t generation = 0;
    std::uint32_t value = 0;
  };
  void place(const Slot& slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = slot.hash & mask;
    while (slots_[at].generation == generation_) at = (at + 1) & mask;
    slots_[at] = slot;
  }
  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.generation == generation_) place(slot);
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::uint32_t generation_ = 1;
};

}  // namespace pellux::faithful
