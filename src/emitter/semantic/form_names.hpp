// The names met in one top-level form, each with a number the caller gives.
//
// A form uses a handful of names, most of them several times; a name is
// looked up in the program's large tables once per form and found here
// after that, in a small table that stays in the cache. The keys are views
// of the form's own text, which outlives the form's translation, and
// forgetting them all is a new generation number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "emitter/semantic/name_table.hpp"
#include "emitter/semantic/stamped_table.hpp"

namespace pellux::semantic {

class FormNames {
 public:
  static constexpr std::uint32_t absent = 0xFFFFFFFFu;

  // The number given with the name, or `absent`; `hash` is the name's
  // NameTable::hashOf.
  std::uint32_t find(std::string_view name, std::uint32_t hash) const {
    const Slot* slot = table_.find(hash, [name, hash](const Slot& candidate) {
      return candidate.hash == hash && sameText(std::string_view(candidate.data, candidate.size), name);
    });
    return slot == nullptr ? absent : slot->value;
  }
  // Adds a name that `find` does not know.
  void add(std::string_view name, std::uint32_t hash, std::uint32_t value) {
    table_.add(Slot{name.data(), name.size(), hash, 0, value});
  }
  void clear() { table_.clear(); }

 private:
  struct Slot {
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint32_t hash = 0;
    std::uint32_t generation = 0;
    std::uint32_t value = 0;
    std::size_t start() const { return hash; }
  };

  StampedTable<Slot> table_{64};
};

}  // namespace pellux::semantic
