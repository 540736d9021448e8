// Reading a large text in parts, on several threads at once.
//
// Before anything is read, the text is cut where a top-level form seems to
// start: at a "(" that opens a line. That guess can be wrong (the "(" may lie
// inside a string or inside a form that goes on), so it is checked after the
// fact. Each part reads whole forms from its start for as long as they start
// before its end, and the parts count in order only while each one started
// exactly where the one before it stopped. The reader carries nothing from one
// top-level form to the next but its position, so a part that starts where
// reading the whole text would stand reads exactly the forms, offsets and
// errors that reading would. From the first part that fails the check on,
// the rest of the text is read again on the calling thread.
//
// Each part feeds its own module; `Module` is default-constructible and has
// `addForm(const CljVal& form, bool isLast)`, which may throw EmitterError.
// The reader sees the whole text in every part, so `isLast` is true exactly
// for the program's final form. As when reading in one go, a failure of the
// reading (ReaderError, ValueError, memory) is raised as it would have been
// raised there, and decides over any EmitterError; a part stops handing forms
// to its module after its first EmitterError.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pellux/stack.hpp"
#include "pellux/stop.hpp"
#include "reader/reader.hpp"
#include "types/types.hpp"

namespace pellux {

// How a text is cut: parts of at least `minimumBytes`, at most
// `maximumParts` of them. The default uses the processors this process may
// run on, up to eight, and parts of 2 MiB or more.
struct PartPlan {
  std::size_t minimumBytes = std::size_t{2} << 20;
  std::size_t maximumParts = defaultMaximumParts();

  static std::size_t defaultMaximumParts();
};

// Where the parts of a text start, the first at 0, each later one at a "("
// that opens a line. A small text is one part.
std::vector<std::size_t> partStarts(std::string_view text, const PartPlan& plan);

template <typename Module>
struct TextPart {
  std::size_t begin = 0;  // where its reading starts
  std::size_t end = 0;    // forms that start here or later belong to the next part
  std::size_t stop = 0;   // where its reading stopped
  bool anyForm = false;
  Module module;
  std::optional<EmitterError> emitterError;
  std::exception_ptr readError;  // what ended its reading early, if anything did
};

template <typename Module>
void readPart(std::string_view text, TextPart<Module>& part) {
  // Each form's tree is dropped once the module has it, so memory holds one
  // form at a time.
  CljArena arena;
  try {
    FormReader reader(text, arena, part.begin);
    while (!reader.atEnd() && reader.position() < part.end) {
      const CljVal form = reader.next();
      part.anyForm = true;
      const bool isLast = reader.atEnd();
      if (!part.emitterError) {
        try {
          part.module.addForm(form, isLast);
        } catch (const EmitterError& error) {
          part.emitterError = error;
        }
      }
      arena.clear();
    }
    part.stop = reader.position();
  } catch (...) {
    part.readError = std::current_exception();
  }
}

// The parts of the text in order, each with its module; `prepare(module,
// bytes)` is called on each module before reading, with the size of its part.
// Throws what reading the whole text in one go would throw.
template <typename Module, typename Prepare>
std::deque<TextPart<Module>> readInParts(std::string_view text, Prepare prepare, const PartPlan& plan = {}) {
  // Before any room is made for what the parts will hold.
  refuseOversizedText(text);
  const std::vector<std::size_t> starts = partStarts(text, plan);
  std::deque<TextPart<Module>> parts(starts.size());
  std::vector<std::function<void()>> jobs;
  jobs.reserve(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    TextPart<Module>& part = parts[i];
    part.begin = starts[i];
    part.end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    prepare(part.module, part.end - part.begin);
    jobs.emplace_back([text, &part] { readPart(text, part); });
  }
  runConcurrently(jobs, commandStackBytes);

  // The parts count while each starts where the one before stopped.
  std::size_t expected = 0;
  std::size_t counted = 0;
  for (; counted < parts.size() && parts[counted].begin == expected; ++counted) {
    if (parts[counted].readError) std::rethrow_exception(parts[counted].readError);
    expected = parts[counted].stop;
  }
  if (counted < parts.size()) {
    while (parts.size() > counted) parts.pop_back();
    TextPart<Module>& rest = parts.emplace_back();
    rest.begin = expected;
    rest.end = text.size();
    prepare(rest.module, rest.end - rest.begin);
    readPart(text, rest);
    if (rest.readError) std::rethrow_exception(rest.readError);
  }
  return parts;
}

// As readInParts, for a translation: a text without forms is the stop
// "Error: No forms found in " and the path, and the first EmitterError in the
// text's order is raised once the whole text has read.
template <typename Module, typename Prepare>
std::deque<TextPart<Module>> translateInParts(std::string_view path, std::string_view text, Prepare prepare,
                                              const PartPlan& plan = {}) {
  std::deque<TextPart<Module>> parts = readInParts<Module>(text, prepare, plan);
  bool anyForm = false;
  for (const TextPart<Module>& part : parts) anyForm = anyForm || part.anyForm;
  if (!anyForm) throw CommandStop{"Error: No forms found in " + std::string(path)};
  for (const TextPart<Module>& part : parts) {
    if (part.emitterError) throw *part.emitterError;
  }
  return parts;
}

}  // namespace pellux
