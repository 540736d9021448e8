// Open addressing with linear probing over (hash, index) slots; the keys
// live in insertion order beside them.
#include "emitter/semantic/name_table.hpp"

#include <cstring>

namespace pellux::semantic {

namespace {

constexpr std::size_t smallestSlots = 16;
constexpr std::size_t keptSlots = 256;

// The slot count for this many names: a power of two, at most half full.
std::size_t slotsFor(std::size_t count) {
  std::size_t slots = smallestSlots;
  while (slots < 2 * count) slots *= 2;
  return slots;
}

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93u;
  h ^= h >> 32;
  return h;
}

}  // namespace

// Names are short: eight bytes at a time, each word folded in by a multiply.
std::uint32_t NameTable::hashOf(std::string_view name) {
  const char* at = name.data();
  std::size_t left = name.size();
  std::uint64_t h = 0x9E3779B97F4A7C15u * (left + 1);
  while (left >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    h = (h ^ word) * 0xBF58476D1CE4E5B9u;
    h ^= h >> 29;
    at += 8;
    left -= 8;
  }
  if (left != 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, left);
    h = (h ^ word) * 0x94D049BB133111EBu;
  }
  return static_cast<std::uint32_t>(mix(h));
}

void NameTable::reserve(std::size_t count) {
  entries_.reserve(count);
  // Names of about a dozen bytes.
  chars_.reserve(16 * count);
  if (slotsFor(count) > slots_.size()) rehash(slotsFor(count));
}

std::uint32_t NameTable::find(std::string_view name, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.generation != generation_) return absent;
    if (matches(slot, name, hash)) return slot.index;
  }
}

std::uint32_t NameTable::insert(std::string_view name, std::uint32_t hash, bool& added) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.generation != generation_) break;
    if (matches(slot, name, hash)) {
      added = false;
      return slot.index;
    }
  }
  added = true;
  const auto index = static_cast<std::uint32_t>(entries_.size());
  const Entry key{chars_.size(), name.size()};
  entries_.push_back(key);
  chars_.append(name);
  slots_[at] = Slot{hash, index, generation_, key};
  if (2 * entries_.size() > slots_.size()) rehash(2 * slots_.size());
  return index;
}

void NameTable::clear() {
  entries_.clear();
  chars_.clear();
  // A table of some hundred names (a procedure's locals) keeps its slots,
  // which a new generation empties.
  if (slots_.size() >= smallestSlots && slots_.size() <= keptSlots && ++generation_ != 0) return;
  generation_ = 1;
  slots_ = decltype(slots_)(smallestSlots);
}

void NameTable::rehash(std::size_t slotCount) {
  decltype(slots_) slots(slotCount);
  const std::size_t mask = slotCount - 1;
  for (const Slot& slot : slots_) {
    if (slot.generation != generation_) continue;
    std::size_t at = slot.hash & mask;
    while (slots[at].generation == generation_) at = (at + 1) & mask;
    slots[at] = slot;
  }
  slots_ = std::move(slots);
}

}  // namespace pellux::semantic
