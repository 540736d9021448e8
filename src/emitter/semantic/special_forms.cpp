// The lookup of a special form in the families' tables.
#include "emitter/semantic/special_forms.hpp"

#include <array>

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

}  // namespace pellux::semantic
