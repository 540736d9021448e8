// The flat table under the translation's small per-form tables: slots in
// one array, probed linearly from where each key starts, a slot in use when
// it carries the table's generation. Forgetting every key is a new
// generation number, not a sweep, so a table cleared after every top-level
// form costs nothing to clear.
//
// `Slot` has a member `generation` and a member function `start()`, where
// probing for its key begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pellux::semantic {

template <typename Slot>
class StampedTable {
 public:
  // `slotCount` is a power of two.
  explicit StampedTable(std::size_t slotCount) : slots_(slotCount) {}

  bool empty() const { return count_ == 0; }
  // The slot in use, probed from `start`, for which `matches` holds, or
  // nullptr.
  template <typename Matches>
  Slot* find(std::size_t start, Matches matches) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = start & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.generation != generation_) return nullptr;
      if (matches(slot)) return &slot;
    }
  }
  template <typename Matches>
  const Slot* find(std::size_t start, Matches matches) const {
    return const_cast<StampedTable*>(this)->find(start, matches);
  }
  // Adds a slot for a key that `find` does not know.
  void add(Slot slot) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    slot.generation = generation_;
    place(slot);
    ++count_;
  }
  // Forgets every key.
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
  void place(const Slot& slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = slot.start() & mask;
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

}  // namespace pellux::semantic
