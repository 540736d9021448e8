// The pipeline every command goes through: read a top-level form, hand it
// over, drop its tree, go on. Memory holds one form's tree at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pellux/stop.hpp"
#include "reader/reader.hpp"
#include "types/types.hpp"

namespace pellux {

// Hands every top-level form of `text` to `take(form, isLast)` in source
// order, `isLast` true for the final one, and says whether there was any.
// A reader error ends it where it is met.
template <typename Take>
bool forEachForm(std::string_view text, Take take) {
  CljArena arena;
  FormReader reader(text, arena);
  bool anyForm = false;
  while (!reader.atEnd()) {
    const CljVal form = reader.next();
    anyForm = true;
    take(form, reader.atEnd());
    arena.clear();
  }
  return anyForm;
}

// The forms of `text` into `module`, any type with `addForm(const CljVal&
// form, bool isLast)`, which may throw EmitterError.
//
// Parsing decides first: after an emitter error the rest of the text is
// still read, and a reader error there is the one raised, exactly as if the
// whole text had been parsed before any emission; later forms are no longer
// handed to the module. A text without forms is the stop "Error: No forms
// found in " and the path.
template <typename Module>
void translate(std::string_view path, std::string_view text, Module& module) {
  std::optional<EmitterError> emitterError;
  const bool anyForm = forEachForm(text, [&](const CljVal& form, bool isLast) {
    if (emitterError) return;
    try {
      module.addForm(form, isLast);
    } catch (const EmitterError& error) {
      emitterError = error;
    }
  });
  if (!anyForm) throw CommandStop{"Error: No forms found in " + std::string(path)};
  if (emitterError) throw *emitterError;
}

}  // namespace pellux
