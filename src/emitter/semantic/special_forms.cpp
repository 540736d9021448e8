// The lookup of a special form in the families' tables.
#include "emitter/semantic/special_forms.hpp"

#include <array>
#include <bitset>
#include <vector>

#include "reader/clojure_core_names.hpp"

namespace pellux::semantic {

namespace {

// Every head of every list is looked up, and nearly all are calls: the
// names' first bytes and lengths, gathered from the tables once, rule most
// of them out before any name is compared (build of mixed-50MB: 6% of its
// instructions went to the lookup without it).
struct Index {
  static constexpr std::size_t longest = 15;
  std::bitset<256 * (longest + 1)> firstByteAndLength;
  std::vector<const SpecialForm*> forms;

  static std::size_t key(std::string_view name) {
    return static_cast<unsigned char>(name[0]) * (longest + 1) + name.size();
  }
};

Index makeIndex() {
  Index index;
  for (const std::span<const SpecialForm> family :
       {definitionForms, controlForms, bindingForms, fnForms, errorForms, hostForms, quoteForms, namespaceForms}) {
    for (const SpecialForm& form : family) {
      index.firstByteAndLength.set(Index::key(form.name));
      index.forms.push_back(&form);
    }
  }
  return index;
}

}  // namespace

const SpecialForm* findSpecialForm(std::string_view name) {
  static const Index index = makeIndex();
  if (name.empty() || name.size() > Index::longest || !index.firstByteAndLength.test(Index::key(name))) return nullptr;
  for (const SpecialForm* form : index.forms) {
    if (form->name == name) return form;
  }
  return nullptr;
}

const SpecialForm* specialFormOf(const CljVal& form) {
  std::string_view head = headName(form);
  if (head.empty()) return nullptr;
  if (const std::string_view core = clojureCoreMember(head); !core.empty()) {
    if (!clojure::isClojureCoreName(core)) return nullptr;
    head = core;
  }
  return findSpecialForm(head);
}

}  // namespace pellux::semantic
