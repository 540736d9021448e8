// The core special forms that the semantic translation knows (every other
// form is a macro, expanded before translation), as one table: what each
// form becomes at the top level, as statements towards a destination, as an
// expression, and its static type.
//
// The entries live by family, each beside the functions of its forms:
// top_level.cpp (def, set!), control_forms.cpp (if, do, case*),
// binding_forms.cpp (let*, loop*, recur), fn_forms.cpp (fn*, letfn*),
// error_forms.cpp (throw, try), host_forms.cpp (new, .) and
// expressions.cpp (quote, var); namespace_forms.cpp has in-ns and require,
// which only the top level takes. A new form is an entry in its family's
// table and the function it names. A name in the table is never shadowed
// in head position.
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
  // The items are data (quote, var), not forms whose evaluation an
  // expression form makes part of its own.
  bool dataItems = false;
};

extern const std::span<const SpecialForm> definitionForms;
extern const std::span<const SpecialForm> controlForms;
extern const std::span<const SpecialForm> bindingForms;
extern const std::span<const SpecialForm> fnForms;
extern const std::span<const SpecialForm> errorForms;
extern const std::span<const SpecialForm> hostForms;
extern const std::span<const SpecialForm> quoteForms;
extern const std::span<const SpecialForm> namespaceForms;

// The procedures of (def name (fn* ...)) for a name defined once, at the
// module's top (fn_forms.cpp).
void emitStaticFn(Translation& translation, const CljVal& form, std::uint32_t index);

// The value of a fn* form, named `name` in messages (fn_forms.cpp): a def
// names its function after the var.
void emitFnNamed(Translation& translation, const CljVal& form, Dest dest, const std::string& name);

// The runtime's name of the exception class a symbol names, or the error
// that it names none (error_forms.cpp).
std::string_view throwableClassOf(const CljVal& name);

// The entry of that name, or nullptr.
const SpecialForm* findSpecialForm(std::string_view name);

// The entry of the form's head, or nullptr. A macro of clojure.core is the
// same form under its qualified name (clojure.core/fn); a special form
// qualified is none.
const SpecialForm* specialFormOf(const CljVal& form);

}  // namespace pellux::semantic
