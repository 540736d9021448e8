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

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "pellux/stop.hpp"
#include "reader/reader.hpp"
#include "types/jobs.hpp"
#include "types/types.hpp"

namespace pellux {

// What reading a stretch of a text gave: the forms that start from `begin`
// up to before `end` were read and handed to a module.
struct FormsRead {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t stop = 0;  // where reading stopped: the next form's start, or the text's end
  bool anyForm = false;
  std::optional<EmitterError> emitterError;  // the first, after which no form was handed over
  std::exception_ptr readError;              // what ended the reading early, if anything did
};

// Reads the forms of the stretch `read` names into `module`; `limit` bounds
// what a form may take (see FormReader), and a form that goes past it is
// left unread, with `stop` at its start. With `concurrency`, a very long form
// reads on several threads.
template <typename Module>
void readForms(std::string_view text, FormsRead& read, Module& module, std::size_t limit,
               const Concurrency* concurrency = nullptr) {
  // Each form's tree is dropped once the module has it, so memory holds one
  // form at a time.
  CljArena arena;
  try {
    FormReader reader(text, arena, read.begin, limit, concurrency);
    while (!reader.atEnd() && reader.position() < read.end) {
      read.stop = reader.position();
      const CljVal form = reader.next();
      read.anyForm = true;
      const bool isLast = reader.atEnd();
      if (!read.emitterError) {
        try {
          module.addForm(form, isLast);
        } catch (const EmitterError& error) {
          read.emitterError = error;
        }
      }
      arena.clear();
    }
    read.stop = reader.position();
  } catch (const ReadPastLimit&) {
    // read.stop is where the form that went past the limit starts.
  } catch (...) {
    read.readError = std::current_exception();
  }
}

// How a translation of consecutive stretches that all read ends: the stop
// for a text without forms, else the first EmitterError in the text's order.
template <typename Stretches>
void finishTranslation(std::string_view path, const Stretches& stretches) {
  bool anyForm = false;
  for (const auto* read : stretches) anyForm = anyForm || read->anyForm;
  if (!anyForm) throw CommandStop{"Error: No forms found in " + std::string(path)};
  for (const auto* read : stretches) {
    if (read->emitterError) throw *read->emitterError;
  }
}

template <typename Module>
void translate(std::string_view path, std::string_view text, Module& module) {
  FormsRead whole;
  whole.end = text.size();
  readForms(text, whole, module, text.size());
  if (whole.readError) std::rethrow_exception(whole.readError);
  const FormsRead* const stretches[] = {&whole};
  finishTranslation(path, stretches);
}

}  // namespace pellux
