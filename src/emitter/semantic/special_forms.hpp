// The special forms of the semantic translation, and the macros it knows,
// as one table: what each form becomes at the top level, as statements
// towards a destination, as an expression, and its static type.
//
// The entries live by family, each beside the functions of its forms:
// top_level.cpp (def, defn, declare), control_forms.cpp (if, when, cond,
// and, or, do), binding_forms.cpp (let, fn) and expressions.cpp (quote).
// A new form is an entry in its family's table and the function it names.
// A name in the table is never shadowed in head position.
// (var x) is here too, in the quoting family.
#pragma once

#include <span>
#include <string_view>

#include "emitter/semantic/static_types.hpp"
#include "emitter/semantic/translation.hpp"

namespace pellux::semantic {

struct SpecialForm {
  std::string_view name;
  // The form at the top level of the program; nullptr for a form that is
  // a statement of programBody there, as anywhere else.
  void (*topLevel)(Translation& translation, const CljVal& form) = nullptr;
  // The statements that give the form's value to `dest`; nullptr for a
  // form that is one Nim expression.
  void (*statements)(Translation& translation, const CljVal& form, Dest dest) = nullptr;
  // The form as one Nim expression, for a form without statements.
  void (*expression)(Translation& translation, const CljVal& form) = nullptr;
  // The static type Clojure's compiler gives the form; nullptr for an Object.
  StaticType (*type)(Translation& translation, const CljVal& form) = nullptr;
};

extern const std::span<const SpecialForm> definitionForms;
extern const std::span<const SpecialForm> controlForms;
extern const std::span<const SpecialForm> bindingForms;
extern const std::span<const SpecialForm> quoteForms;

// The entry of that name, or nullptr.
const SpecialForm* findSpecialForm(std::string_view name);

// The entry of the form's head, or nullptr. A macro of clojure.core is the
// same form under its qualified name (clojure.core/fn); a special form
// qualified is none.
const SpecialForm* specialFormOf(const CljVal& form);

}  // namespace pellux::semantic
