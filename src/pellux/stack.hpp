// Threads whose stack has a known size: the command's own, and the workers
// that read a large text in parts.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

namespace pellux {

// The stack the command needs: the deepest nesting that reads takes well
// under 1 MiB in an ordinary build, several MiB under AddressSanitizer. The
// usual 8 MiB limit is then enough to stay on the main thread; a smaller
// limit gets a thread with this much stack. Untouched pages cost nothing.
#if defined(__SANITIZE_ADDRESS__)
#define PELLUX_SANITIZED_STACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLUX_SANITIZED_STACK 1
#endif
#endif
#ifdef PELLUX_SANITIZED_STACK
constexpr std::size_t commandStackBytes = std::size_t{64} << 20;
#else
constexpr std::size_t commandStackBytes = std::size_t{8} << 20;
#endif

// Runs `body` with at least `stackBytes` of stack and returns its result: on
// the calling thread when the stack limit allows that much, else on a new
// thread with a stack of that size (and on the calling thread after all when
// no such thread can be made).
int runWithStack(std::size_t stackBytes, const std::function<int()>& body);

// Runs every job and returns when all have finished: the first on the
// calling thread, the others each on a thread of its own with `stackBytes` of
// stack, which takes no stop signals (they reach the command's thread). A
// job that gets no thread runs on the calling thread after the first. Jobs
// must not throw.
void runConcurrently(std::span<const std::function<void()>> jobs, std::size_t stackBytes);

struct TeamState;

// Threads with `stackBytes` of stack that run the jobs of one round after
// another, as runConcurrently does: the first job of a round on the calling
// thread, the others on the workers, which take no stop signals, and any
// that no worker takes on the calling thread once its own is done. Workers
// start as the first rounds need them and stay until the team is destroyed,
// so that a round after the first costs no thread start, which on a busy
// machine can take longer than a short job. Rounds come from one thread at
// a time, never from a job of the team's own.
class ThreadTeam {
 public:
  explicit ThreadTeam(std::size_t stackBytes);
  ~ThreadTeam();
  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  // Runs every job and returns when all have finished; jobs must not throw.
  void run(std::span<const std::function<void()>> jobs);

 private:
  std::unique_ptr<TeamState> state_;
};

}  // namespace pellux
