// Turns parsed forms into the text of a Nim module.
//
// Every operation returns a new string (or appends to the caller's buffer, in
// the `append` forms used internally to keep emission linear) and changes
// nothing. Malformed forms raise EmitterError carrying the offset of the form
// whose rule failed.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "types/types.hpp"

namespace pellux {

// The one rewriting of a symbol's name into an identifier of the module.
std::string mangleName(std::string_view name);
void appendMangled(std::string& out, std::string_view name);

// The text of one value at an indent (two spaces per level).
std::string emitExpr(const CljVal& value, int indent);
// The text of a non-empty list form, given its items.
std::string emitSpecialForm(std::span<const CljVal> items, int indent);
// Forms emitted at one indent and joined by line feeds.
std::string emitBlock(std::span<const CljVal> body, int indent);

// Builds a module one top-level form at a time, so that a caller can drop each
// form's tree as soon as it has been emitted.
class ModuleEmitter {
 public:
  // Room for about this many bytes of module text, to spare regrowing.
  void reserve(std::size_t bytes);
  // `isLast` tells whether this is the program's final top-level form.
  void addForm(const CljVal& form, bool isLast);
  // The module text as consecutive pieces that point into the emitter, so a
  // caller can write it without first joining it.
  std::array<std::string_view, 4> pieces() const;
  // The whole module text in one string.
  std::string finish() const;

 private:
  std::string definitions_;
  std::string mainBody_;
};

// The whole module text for a sequence of top-level forms.
std::string emitProgram(std::span<const CljVal> forms);

}  // namespace pellux
