// The pipeline every command goes through: read a top-level form, hand it
// over, drop its tree, go on. Memory holds one form's tree at a time. The
// reference commands read the reference syntax, `build` and `exec` Clojure's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pellux/stop.hpp"
#include "reader/reader.hpp"
#include "types/printable.hpp"
#include "types/types.hpp"

namespace pellux {

// Hands every top-level form that `reader` reads into `arena` to
// `take(form, isLast)` in source order, `isLast` true for the final one, and
// says whether there was any. A reader error ends it where it is met.
template <typename Reader, typename Take>
bool forEachFormOf(Reader& reader, CljArena& arena, Take take) {
  bool anyForm = false;
  while (!reader.atEnd()) {
    const CljVal form = reader.next();
    anyForm = true;
    take(form, reader.atEnd());
    arena.clear();
  }
  return anyForm;
}

// The forms of a text in the reference syntax.
template <typename Take>
bool forEachForm(std::string_view text, Take take) {
  CljArena arena;
  FormReader reader(text, arena);
  return forEachFormOf(reader, arena, take);
}

// The forms of a text in Clojure's syntax.
template <typename Take>
bool forEachClojureForm(std::string_view text, ClojureReadOptions options, Take take) {
  CljArena arena;
  ClojureFormReader reader(text, arena, options);
  return forEachFormOf(reader, arena, take);
}

// The forms that `forEach(take)` hands over, into `module`, any type with
// `addForm(const CljVal& form, bool isLast)`, which may throw EmitterError.
//
// Parsing decides first: after an emitter error the rest of the text is
// still read, and a reader error there is the one raised, exactly as if the
// whole text had been parsed before any emission; later forms are no longer
// handed to the module. A text without forms is the stop "Error: No forms
// found in " and the path.
template <typename Module, typename ForEach>
void translateForms(std::string_view path, Module& module, ForEach forEach) {
  std::optional<EmitterError> emitterError;
  const bool anyForm = forEach([&](const CljVal& form, bool isLast) {
    if (emitterError) return;
    try {
      module.addForm(form, isLast);
    } catch (const EmitterError& error) {
      emitterError = error;
    }
  });
  if (!anyForm) throw CommandStop{"Error: No forms found in " + printable(path)};
  if (emitterError) throw *emitterError;
}

// A text in the reference syntax into `module`.
template <typename Module>
void translate(std::string_view path, std::string_view text, Module& module) {
  translateForms(path, module, [text](auto take) { return forEachForm(text, take); });
}

// A text in Clojure's syntax into `module`, read as the file at `path`.
template <typename Module>
void translateClojure(std::string_view path, std::string_view text, Module& module) {
  const ClojureReadOptions options = clojureReadOptionsFor(path);
  translateForms(path, module, [text, options](auto take) { return forEachClojureForm(text, options, take); });
}

}  // namespace pellux
