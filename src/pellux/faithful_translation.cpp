#include "pellux/faithful_translation.hpp"

#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "emitter/faithful/definitions.hpp"
#include "pellux/parts.hpp"
#include "pellux/stack.hpp"
#include "pellux/translate.hpp"

namespace pellux {

namespace {

// The survey of a long text: its definitions are scanned in parts on
// several threads, cut where the reading in parts cuts, and a part counts
// only if it starts where the scan before it stopped, as when reading in
// parts; a stretch where a guess did not fit is scanned again.
void surveyInParts(std::string_view text, const std::vector<std::size_t>& starts, FaithfulEmitter& emitter) {
  std::vector<faithful::DefinitionsScan> guessed(starts.size());
  std::vector<std::function<void()>> jobs;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    jobs.emplace_back([text, &guessed, &starts, i, end] {
      guessed[i] = faithful::scanDefinitions(text, starts[i], end, end);
    });
  }
  runConcurrently(jobs, commandStackBytes);
  auto survey = [&emitter](const faithful::DefinitionsScan& scan) {
    emitter.surveyDefinitions(scan.found);
    return scan.gaveUp ? std::nullopt : std::optional(scan.stop);
  };
  followParts(
      starts, text.size(), [&](std::size_t index) { return survey(guessed[index]); },
      [&](std::size_t from, std::size_t to) { return survey(faithful::scanDefinitions(text, from, to, text.size())); });
}

// A long program is translated in parts on several threads, each part
// knowing from the survey which names the definitions before it define and
// the names the module gives them. A part's names can still depend on the
// function values the parts before it named, so each part is joined in
// order only if it came out exactly as the translation in one go would
// have made it. A part that did not fit what the first translation of the
// parts before it claimed is translated a second time, on several threads
// again, knowing those claims; one that still does not fit is translated
// again after the joined ones. False when the program must be translated in
// one go after all.
bool translateInParts(const LoadedSource& source, FaithfulEmitter& emitter, const PartPlan& plan,
                      FaithfulPartsTaken& taken) {
  emitter.prepareParts();
  TextParts<FaithfulPart> parts = readInParts<FaithfulPart>(
      source.text, [&emitter](FaithfulPart& part, std::size_t bytes) { emitter.preparePart(part, bytes, nullptr); },
      plan);
  // The same forms as before, which read then.
  auto readAgain = [&source, &emitter](TextPart<FaithfulPart>& part, const FormsRead& before,
                                       const FaithfulClaims* claims) {
    part.begin = before.begin;
    part.end = before.stop;
    emitter.preparePart(part.module, part.end - part.begin, claims);
    return [&source, &part] { readForms(source.text, part, part.module, source.text.size()); };
  };

  std::deque<TextPart<FaithfulPart>> again;
  std::vector<const TextPart<FaithfulPart>*> candidates(parts.inOrder.begin(), parts.inOrder.end());
  FaithfulClaims guessed;
  std::vector<std::function<void()>> jobs;
  for (const TextPart<FaithfulPart>*& part : candidates) {
    const TextPart<FaithfulPart>* const first = part;
    if (!emitter.fitsAfter(guessed, first->module)) {
      TextPart<FaithfulPart>& second = again.emplace_back();
      jobs.push_back(readAgain(second, *first, &guessed));
      part = &second;
    }
    FaithfulEmitter::addClaims(guessed, first->module);
    if (part != first) FaithfulEmitter::dropText(first->module);
  }
  runConcurrently(jobs, commandStackBytes);

  std::vector<const FormsRead*> stretches;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const TextPart<FaithfulPart>* part = candidates[i];
    if (part->readError) std::rethrow_exception(part->readError);
    const bool second = part != parts.inOrder[i];
    FaithfulEmitter::PartFit fit = emitter.join(part->module);
    if (fit == FaithfulEmitter::PartFit::again) {
      FaithfulEmitter::dropText(part->module);
      TextPart<FaithfulPart>& inOrder = again.emplace_back();
      readAgain(inOrder, *part, &emitter.joinedClaims())();
      if (inOrder.readError) std::rethrow_exception(inOrder.readError);
      fit = emitter.join(inOrder.module);
      part = &inOrder;
      if (fit == FaithfulEmitter::PartFit::fits) ++taken.againInOrder;
    } else if (second && fit == FaithfulEmitter::PartFit::fits) {
      ++taken.againOnThreads;
    }
    if (fit != FaithfulEmitter::PartFit::fits) return false;
    ++taken.joined;
    stretches.push_back(part);
    // Nothing after the first emitter error counts.
    if (part->emitterError) break;
  }
  finishTranslation(source.path, stretches);
  return true;
}

}  // namespace

// The translation needs to know every top-level definition before the first
// form is emitted, so the text is gone through twice: a scan for the
// definitions first, which makes no values, then the shared pipeline, one
// form at a time, which meets any reader error and the "No forms found"
// stop and emits. Scanning is cheap next to holding every form of a long
// program at once.
std::unique_ptr<FaithfulEmitter> translateFaithfully(const LoadedSource& source, const PartPlan& plan,
                                                     FaithfulPartsTaken* taken) {
  FaithfulPartsTaken ignored;
  auto emitter = std::make_unique<FaithfulEmitter>(source.path, source.text);
  if (const std::vector<std::size_t> starts = partStarts(source.text, plan); starts.size() > 1) {
    surveyInParts(source.text, starts, *emitter);
    if (translateInParts(source, *emitter, plan, taken != nullptr ? *taken : ignored)) return emitter;
    if (taken != nullptr) taken->inOneGoAfter = true;
    emitter = std::make_unique<FaithfulEmitter>(source.path, source.text);
  }
  emitter->surveyText(source.text);
  // The module is about twice as long as its source; untouched reserved
  // memory costs nothing.
  emitter->reserve(std::min<std::size_t>(2 * source.text.size(), std::size_t{1} << 31));
  translate(source.path, source.text, *emitter);
  return emitter;
}

}  // namespace pellux
