// Open addressing with linear probing over (hash tag, index) slots; the keys
// live in insertion order beside them.
#include "emitter/faithful/name_table.hpp"

#include <functional>

namespace pellux::faithful {

namespace {

// Must be a power of two: probing wraps with `size - 1` as a mask, and growth only doubles the
// count.
constexpr std::size_t smallestSlots = 16;

// The slot count for this many names: a power of two, at most half full.
std::size_t slotsFor(std::size_t count) {
  // Eight names still fit 16 slots; nine need 18, so they get 32.
  std::size_t slots = smallestSlots;
  while (slots < 2 * count) slots *= 2;
  return slots;
}

}  // namespace

std::uint64_t NameTable::hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

void NameTable::reserve(std::size_t count) {
  keys_.reserve(count);
  if (slotsFor(count) > slots_.size()) rehash(slotsFor(count));
}

std::uint32_t NameTable::find(std::string_view name) const {
  const std::uint64_t hash = hashOf(name);
  // The low bits pick the slot, so the high half still tells colliding names apart and spares most
  // string comparisons.
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    // Names are never removed singly, so an empty slot ends the search; the half-full limit
    // guarantees there is one.
    if (slot.index == absent) return absent;
    if (slot.tag == tag && keys_[slot.index] == name) return slot.index;
  }
}

std::uint32_t NameTable::insert(std::string_view name, bool& added) {
  const std::uint64_t hash = hashOf(name);
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.index == absent) break;
    if (slot.tag == tag && keys_[slot.index] == name) {
      added = false;
      return slot.index;
    }
  }
  added = true;
  // The index is the name's insertion position, which rehashing keeps, so it holds until `clear`.
  const auto index = static_cast<std::uint32_t>(keys_.size());
  keys_.emplace_back(name);
  slots_[at] = Slot{tag, index};
  // Runs after the key is stored, because `rehash` places whatever `keys_` holds, the new name
  // included.
  if (2 * keys_.size() > slots_.size()) rehash(2 * slots_.size());
  return index;
}

void NameTable::clear() {
  keys_.clear();
  if (slots_.size() == smallestSlots) {
    slots_.assign(smallestSlots, Slot{});
  } else {
    // Drops a grown array, so later clears sweep only 16 slots.
    slots_ = std::vector<Slot>(smallestSlots);
  }
}

void NameTable::rehash(std::size_t slotCount) {
  std::vector<Slot> slots(slotCount);
  const std::size_t mask = slotCount - 1;
  for (std::uint32_t index = 0; index < keys_.size(); ++index) {
    // Hashed anew, since a slot keeps only the high half and the position needs the low bits.
    const std::uint64_t hash = hashOf(keys_[index]);
    std::size_t at = hash & mask;
    while (slots[at].index != absent) at = (at + 1) & mask;
    slots[at] = Slot{static_cast<std::uint32_t>(hash >> 32), index};
  }
  slots_ = std::move(slots);
}

}  // namespace pellux::faithful
