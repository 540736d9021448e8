// A set of names that gives each a dense index, for the name tables of the
// semantic translation.
//
// A long program has some hundred thousand top-level names, and every
// symbol the translation meets is looked up among them. A node-based hash
// map spends a cache miss on the bucket and another on the node for each
// lookup, hit or miss; here the slots are one flat array probed linearly,
// each holding a name's full 32-bit hash, its index and where its bytes are,
// so a lookup of an absent name usually touches one cache line, and a
// present one the slot and its bytes. The keys' bytes live one after the
// other in one buffer (no allocation per name); growing never hashes a key
// again, and a key is compared only when its hash matches. A slot is in use
// when it carries the table's generation, so clearing a table (a
// procedure's locals, once per procedure) touches none of its slots. The
// slots of a large table ask for large pages: its lookups land anywhere in
// it, and with small pages nearly each one would also miss the address
// cache. Indices are handed out in insertion order, 0 upwards, and never
// change, so callers keep their records in a plain sequence beside it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "types/buffer.hpp"

namespace pellux::semantic {

// Whether two texts are equal; names are short, and comparing them here in
// words costs less than a call to compare them.
inline bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t at = 0;
  for (; at + 8 <= a.size(); at += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data() + at, 8);
    std::memcpy(&y, b.data() + at, 8);
    if (x != y) return false;
  }
  for (; at < a.size(); ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

class NameTable {
 public:
  static constexpr std::uint32_t absent = 0xFFFFFFFFu;

  NameTable() { clear(); }
  // Room for about this many names without regrowing.
  void reserve(std::size_t count);
  // The index of the name, or `absent`.
  std::uint32_t find(std::string_view name) const { return find(name, hashOf(name)); }
  // The same, with the name's `hashOf` already known.
  std::uint32_t find(std::string_view name, std::uint32_t hash) const;
  // The index of the name, which is added first when absent (`added` says so).
  std::uint32_t insert(std::string_view name, bool& added) { return insert(name, hashOf(name), added); }
  std::uint32_t insert(std::string_view name, std::uint32_t hash, bool& added);
  std::uint32_t insert(std::string_view name) {
    bool added = false;
    return insert(name, added);
  }
  std::string_view key(std::uint32_t index) const {
    const Entry& entry = entries_[index];
    return {chars_.data() + entry.start, entry.length};
  }
  std::size_t size() const { return entries_.size(); }
  // Forgets every name; a table that grew large for one use starts small
  // again, so that clearing it often stays cheap.
  void clear();

  static std::uint32_t hashOf(std::string_view name);

 private:
  struct Entry {
    std::size_t start;
    std::size_t length;
  };
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t index = absent;
    std::uint32_t generation = 0;
    Entry key{0, 0};
  };
  bool matches(const Slot& slot, std::string_view name, std::uint32_t hash) const {
    if (slot.hash != hash || slot.generation != generation_ || slot.key.length != name.size()) return false;
    return sameText(std::string_view(chars_.data() + slot.key.start, slot.key.length), name);
  }
  void rehash(std::size_t slotCount);

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
  std::string chars_;
  std::uint32_t generation_ = 1;
};

}  // namespace pellux::semantic
