// The command runs with a stack of a known size, so that the deepest nesting
// the reader accepts fits whatever stack limit (`ulimit -s`) pellux was
// started under, and the nesting error comes out as an error report instead
// of a crash.
#include "pellux/stack.hpp"

#include <pthread.h>
#include <sys/resource.h>

namespace pellux {

namespace {

struct Work {
  const std::function<int()>* body;
  int status = 1;
};

void* runWork(void* argument) {
  auto* work = static_cast<Work*>(argument);
  work->status = (*work->body)();
  return nullptr;
}

bool stackLimitAllows(std::size_t stackBytes) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0) return false;
  return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= stackBytes;
}

}  // namespace

int runWithStack(std::size_t stackBytes, const std::function<int()>& body) {
  // Starting a thread costs more than a small command itself on a busy
  // machine, so the stack there is used whenever its limit is large enough.
  if (stackLimitAllows(stackBytes)) return body();
  pthread_attr_t attributes;
  // Without the memory for a thread, the command still runs, on the stack
  // there is.
  if (::pthread_attr_init(&attributes) != 0) return body();
  Work work{&body};
  pthread_t thread;
  const bool started = ::pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                       ::pthread_create(&thread, &attributes, runWork, &work) == 0;
  ::pthread_attr_destroy(&attributes);
  if (!started) return body();
  ::pthread_join(thread, nullptr);
  return work.status;
}

}  // namespace pellux
