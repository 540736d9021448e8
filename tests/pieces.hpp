// What the tests of work shared out in pieces have in common: a runner that
// runs a round's jobs in an order no piece can lean on, and the text of a
// failure, by which work done in pieces is compared with work done in one go.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "types/types.hpp"

namespace pellux {

// The jobs one after the other, last first, so that no piece can lean on
// one before it having run.
inline void runBackwards(std::span<const std::function<void()>> jobs) {
  for (std::size_t i = jobs.size(); i-- > 0;) jobs[i]();
}

// A failure's kind, message and offset.
inline std::string failureText(const PelluxError& error) {
  return std::string(error.kind()) + ": " + error.what() + " at " + std::to_string(error.offset());
}

}  // namespace pellux
