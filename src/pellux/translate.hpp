// The pipeline every translation of a program goes through: read a top-level
// form, hand it to the module, drop its tree, go on.
//
// Parsing decides first. After an emitter error the rest of the text is still
// read, and a reader error there is the one raised, exactly as if the whole
// text had been parsed before any emission; later forms are no longer handed
// to the module. A text without forms is the stop "Error: No forms found in "
// and the path.
//
// `Module` is any type with `addForm(const CljVal& form, bool isLast)`, which
// may throw EmitterError; `isLast` tells whether the form is the program's
// final one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pellux/stop.hpp"
#include "reader/reader.hpp"
#include "types/types.hpp"

namespace pellux {

template <typename Module>
void translate(std::string_view path, std::string_view text, Module& module) {
  // Each form's tree is dropped once emitted, so memory holds one form at a
  // time.
  CljArena arena;
  FormReader reader(text, arena);
  std::optional<EmitterError> firstEmitterError;
  bool anyForm = false;
  while (!reader.atEnd()) {
    const CljVal form = reader.next();
    anyForm = true;
    const bool isLast = reader.atEnd();
    if (!firstEmitterError) {
      try {
        module.addForm(form, isLast);
      } catch (const EmitterError& error) {
        firstEmitterError = error;
      }
    }
    arena.clear();
  }
  if (!anyForm) throw CommandStop{"Error: No forms found in " + std::string(path)};
  if (firstEmitterError) throw *firstEmitterError;
}

}  // namespace pellux
