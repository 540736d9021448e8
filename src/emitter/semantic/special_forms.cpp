// The lookup of a special form in the families' tables.
#include "emitter/semantic/special_forms.hpp"

#include <array>

#include "reader/clojure_core_names.hpp"

namespace pellux::semantic {

const SpecialForm* findSpecialForm(std::string_view name) {
  const std::array<std::span<const SpecialForm>, 4> families = {definitionForms, controlForms, bindingForms,
                                                                quoteForms};
  for (const std::span<const SpecialForm> family : families) {
    for (const SpecialForm& form : family) {
      if (form.name == name) return &form;
    }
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
