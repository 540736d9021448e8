// The faithful translation of a whole program, from its text to the module
// of a FaithfulEmitter: in one go, or for a long text in parts on several
// threads, with the same result.
#pragma once

#include <cstddef>
#include <memory>

#include "emitter/faithful/faithful.hpp"
#include "pellux/parts.hpp"
#include "pellux/report.hpp"

namespace pellux {

// How a translation in parts went: the parts joined, how many of them were
// joined once translated a second time on several threads, or again after
// the joined ones, and whether the program was translated in one go after
// all.
struct FaithfulPartsTaken {
  std::size_t joined = 0;
  std::size_t againOnThreads = 0;
  std::size_t againInOrder = 0;
  bool inOneGoAfter = false;
};

// The faithful translation of a loaded program, surveyed and emitted; in
// parts of `plan` where the text is long enough. Throws what the
// translation in one go throws, and the module is the same.
std::unique_ptr<FaithfulEmitter> translateFaithfully(const LoadedSource& source, const PartPlan& plan = {},
                                                     FaithfulPartsTaken* taken = nullptr);

}  // namespace pellux
