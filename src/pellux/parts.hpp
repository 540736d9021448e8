// Reading a large text in parts, on several threads at once.
//
// Before anything is read, the text is cut where a top-level form seems to
// start: at a line that begins with a byte that can begin a form. That guess
// can be wrong (the line may lie inside a string or inside a form that goes
// on), so it is checked after the fact. Each part reads whole forms from its
// start for as long as they start before its end, and stops before a form
// that would take values from beyond its end. A part counts only when it
// starts exactly where the reading before it stopped: the reader carries
// nothing from one top-level form to the next but its position, so it then
// reads exactly the forms, offsets and errors that reading the whole text in
// one go would. Where a part does not fit, the text from where the reading
// stopped up to the next part's start is read again on the calling thread,
// and the parts after it count again once one fits. A wrong guess so costs
// one part read twice, and a part holds no more than its own bytes' values.
//
// A part read again on the calling thread, or the only part of a text,
// reads alone, and may share a very
// long form out among threads itself (types/jobs.hpp): its reader then reads
// the form in pieces, and its module is told so that it may print or emit
// the form in pieces.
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
#include <string_view>
#include <type_traits>
#include <vector>

#include "pellux/stack.hpp"
#include "pellux/translate.hpp"
#include "reader/reader.hpp"
#include "types/jobs.hpp"
#include "types/types.hpp"

namespace pellux {

// How a text is cut: parts of at least `minimumBytes`, at most
// `maximumParts` of them. The default uses the processors this process may
// run on, up to eight, and parts of 256 KiB or more. A part that reads alone
// shares a long form as `alone` says, by default among as many threads.
struct PartPlan {
  std::size_t minimumBytes = std::size_t{256} << 10;
  std::size_t maximumParts = defaultMaximumParts();
  Concurrency alone = defaultConcurrency(maximumParts);

  static std::size_t defaultMaximumParts();
  static Concurrency defaultConcurrency(std::size_t maximumJobs);
};

// Where the parts of a text start, the first at 0, each later one at the
// start of a line that begins with a byte that can begin a form. A small text
// is one part.
std::vector<std::size_t> partStarts(std::string_view text, const PartPlan& plan);

// A part: the stretch it reads and the module it feeds.
template <typename Module>
struct TextPart : FormsRead {
  Module module;
};

// The parts of a text that count, in the text's order.
template <typename Module>
struct TextParts {
  std::deque<TextPart<Module>> guessed;  // read on several threads
  std::deque<TextPart<Module>> bridges;  // read again where a guess did not fit
  std::vector<const TextPart<Module>*> inOrder;
};

// Calls `prepare(module, bytes, alone)`, or `prepare(module, bytes)` for a
// module that shares nothing.
template <typename Module, typename Prepare>
void preparePart(Prepare& prepare, Module& module, std::size_t bytes, const Concurrency* alone) {
  if constexpr (std::is_invocable_v<Prepare&, Module&, std::size_t, const Concurrency*>) {
    prepare(module, bytes, alone);
  } else {
    prepare(module, bytes);
  }
}

// The text read in parts, each with its module; `prepare` is called on each
// module before reading (see preparePart), with the size of its part, and
// with the sharing of a part that reads alone (else nullptr). Throws what
// reading the whole text in one go would throw.
template <typename Module, typename Prepare>
TextParts<Module> readInParts(std::string_view text, Prepare prepare, const PartPlan& plan = {}) {
  // Before any room is made for what the parts will hold.
  refuseOversizedText(text);
  const std::vector<std::size_t> starts = partStarts(text, plan);
  TextParts<Module> parts;
  // A text of one part, such as one very long form, reads alone.
  const Concurrency* const firstAlone = starts.size() == 1 ? &plan.alone : nullptr;
  std::vector<std::function<void()>> jobs;
  jobs.reserve(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    TextPart<Module>& part = parts.guessed.emplace_back();
    part.begin = starts[i];
    part.end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    const Concurrency* const alone = i == 0 ? firstAlone : nullptr;
    preparePart(prepare, part.module, part.end - part.begin, alone);
    jobs.emplace_back([text, &part, alone] { readForms(text, part, part.module, part.end, alone); });
  }
  runConcurrently(jobs, commandStackBytes);

  followParts(starts, text.size(),
              [&](std::size_t index) {
                const TextPart<Module>& part = parts.guessed[index];
                if (part.readError) std::rethrow_exception(part.readError);
                parts.inOrder.push_back(&part);
                return std::optional(part.stop);
              },
              [&](std::size_t from, std::size_t to) {
                TextPart<Module>& bridge = parts.bridges.emplace_back();
                bridge.begin = from;
                bridge.end = to;
                preparePart(prepare, bridge.module, bridge.end - bridge.begin, &plan.alone);
                readForms(text, bridge, bridge.module, text.size(), &plan.alone);
                if (bridge.readError) std::rethrow_exception(bridge.readError);
                parts.inOrder.push_back(&bridge);
                return std::optional(bridge.stop);
              });
  return parts;
}

// As readInParts, for a translation: a text without forms is the stop
// "Error: No forms found in " and the path, and the first EmitterError in the
// text's order is raised once the whole text has read.
template <typename Module, typename Prepare>
TextParts<Module> translateInParts(std::string_view path, std::string_view text, Prepare prepare,
                                   const PartPlan& plan = {}) {
  TextParts<Module> parts = readInParts<Module>(text, prepare, plan);
  finishTranslation(path, parts.inOrder);
  return parts;
}

}  // namespace pellux
