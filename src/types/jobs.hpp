// How one very large form may be shared out among threads: the reader reads
// the items of a long top-level list or vector in pieces, the printer and the
// emitter write the items of one with many in pieces, each piece on a thread
// of its own. The command layer, which owns the threads, says how.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace pellux {

// Runs every job and returns when all have finished; the jobs never throw.
using JobRunner = std::function<void(std::span<const std::function<void()>>)>;

struct Concurrency {
  JobRunner run;
  // At most this many pieces at once; one means that nothing is shared.
  std::size_t maximumJobs = 1;
  // A top-level list or vector still open this many bytes after its opener
  // reads on in pieces of at least `pieceBytes` bytes.
  std::size_t sequenceBytes = std::size_t{256} << 10;
  std::size_t pieceBytes = std::size_t{64} << 10;
  // A top-level list or vector of at least twice this many items prints or
  // emits them in pieces of at least this many.
  std::size_t pieceItems = std::size_t{16} << 10;
};

// Whether there is anything to share work with.
inline bool canShare(const Concurrency* concurrency) {
  return concurrency != nullptr && concurrency->run && concurrency->maximumJobs > 1;
}

}  // namespace pellux
