// How one very large form may be shared out among threads: the reader reads
// the items of a long top-level list or vector in pieces, the printer and the
// emitter write the items of one with many in pieces, each piece on a thread
// of its own. The command layer, which owns the threads, says how. A text
// read in parts and a sequence read in pieces are both cut where a guess
// says, and both follow their cuts as reading in one go would (followParts).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

// How many pieces `count` items make: none (0) when they are too few to be
// worth sharing out.
inline std::size_t pieceCountOf(const Concurrency& concurrency, std::size_t count) {
  if (!canShare(&concurrency)) return 0;
  const std::size_t pieces =
      std::min(concurrency.maximumJobs, count / std::max<std::size_t>(concurrency.pieceItems, 1));
  return pieces < 2 ? 0 : pieces;
}

// Runs `work(k, first, last)` for each of `pieces` consecutive stretches
// [first, last) of `count` items, each on a job of its own, and rethrows the
// first failure in the stretches' order.
template <typename Work>
void runInPieces(const Concurrency& concurrency, std::size_t count, std::size_t pieces, Work work) {
  std::vector<std::exception_ptr> failures(pieces);
  std::vector<std::function<void()>> jobs;
  jobs.reserve(pieces);
  for (std::size_t k = 0; k < pieces; ++k) {
    jobs.emplace_back([&, k] {
      try {
        work(k, count * k / pieces, count * (k + 1) / pieces);
      } catch (...) {
        failures[k] = std::current_exception();
      }
    });
  }
  concurrency.run(jobs);
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Stores the texts one after the other from `at` on, each copied by a job of
// its own: a large copy into fresh memory is mostly page faults, which
// threads take in parallel. Returns the end of the copies.
inline char* copyInPieces(const Concurrency& concurrency, std::span<const std::string_view> texts, char* at) {
  std::vector<char*> starts;
  starts.reserve(texts.size());
  for (const std::string_view text : texts) {
    starts.push_back(at);
    at += text.size();
  }
  runInPieces(concurrency, texts.size(), texts.size(), [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      if (!texts[i].empty()) std::memcpy(starts[i], texts[i].data(), texts[i].size());
    }
  });
  return at;
}

// Goes through a text cut at `starts` as going through it in one go would:
// from where the stretch before stopped (the text's start first), the guessed
// part that starts exactly there counts, `counted(index)`; where none does,
// `bridge(from, to)` goes through the text from there up to the next guessed
// part's start (or the text's end) again. Each returns where it stopped, or
// nothing to end here.
template <typename Counted, typename Bridge>
void followParts(const std::vector<std::size_t>& starts, std::size_t textSize, Counted counted, Bridge bridge) {
  std::size_t reached = 0;  // where going through in one go would stand
  std::size_t next = 0;     // the first guessed part not yet looked at
  for (;;) {
    // Parts that start before that point were covered so far.
    while (next < starts.size() && starts[next] < reached) ++next;
    std::optional<std::size_t> stop;
    if (next < starts.size() && starts[next] == reached) {
      stop = counted(next++);
    } else if (reached >= textSize) {
      return;
    } else {
      stop = bridge(reached, next < starts.size() ? starts[next] : textSize);
    }
    if (!stop) return;
    reached = *stop;
  }
}

}  // namespace pellux
