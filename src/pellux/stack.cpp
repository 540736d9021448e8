// The command runs on a thread of its own with a stack of a known size, so
// that the deepest nesting the reader accepts fits whatever stack limit
// (`ulimit -s`) pellux was started under, and the nesting error comes out as
// an error report instead of a crash. The workers that read a large text in
// parts get stacks of the same size for the same reason.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "pellux/stack.hpp"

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

// Stop signals are the command thread's to take: it ends a child process
// group and reports, which a worker cannot.
void blockStopSignals() {
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

void* runJob(void* argument) {
  blockStopSignals();
  (*static_cast<const std::function<void()>*>(argument))();
  return nullptr;
}

// Starts `run(argument)` on a new thread with `stackBytes` of stack; false
// when the system gives no such thread.
bool startThread(pthread_t& thread, std::size_t stackBytes, void* (*run)(void*), void* argument) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  const bool started = ::pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                       ::pthread_create(&thread, &attributes, run, argument) == 0;
  ::pthread_attr_destroy(&attributes);
  return started;
}

}  // namespace

int runWithStack(std::size_t stackBytes, const std::function<int()>& body) {
  // Starting a thread costs more than a small command itself on a busy
  // machine, so the stack there is used whenever its limit is large enough.
  if (stackLimitAllows(stackBytes)) return body();
  Work work{&body};
  pthread_t thread;
  // Without the memory for a thread, the command still runs, on the stack
  // there is.
  if (!startThread(thread, stackBytes, runWork, &work)) return body();
  ::pthread_join(thread, nullptr);
  return work.status;
}

void runConcurrently(std::span<const std::function<void()>> jobs, std::size_t stackBytes) {
  if (jobs.empty()) return;
  // Room first: nothing may fail once a thread is running.
  std::vector<pthread_t> threads;
  std::vector<const std::function<void()>*> leftOver;
  threads.reserve(jobs.size());
  leftOver.reserve(jobs.size());
  for (std::size_t i = 1; i < jobs.size(); ++i) {
    pthread_t thread;
    void* job = const_cast<void*>(static_cast<const void*>(&jobs[i]));
    if (startThread(thread, stackBytes, runJob, job)) {
      threads.push_back(thread);
    } else {
      leftOver.push_back(&jobs[i]);
    }
  }
  jobs[0]();
  for (const auto* job : leftOver) (*job)();
  for (const pthread_t thread : threads) ::pthread_join(thread, nullptr);
}

struct TeamState {
  std::size_t stackBytes = 0;
  std::mutex mutex;
  std::condition_variable wake;                 // a round has jobs, or the team ends
  std::condition_variable finished;             // a worker finished a job
  std::span<const std::function<void()>> jobs;  // the round's, but its first
  std::size_t next = 0;                         // the first not yet taken
  std::size_t running = 0;                      // taken by workers, not finished
  bool ending = false;
  std::vector<pthread_t> threads;
};

namespace {

void* runTeamWorker(void* argument) {
  blockStopSignals();
  TeamState& team = *static_cast<TeamState*>(argument);
  std::unique_lock lock(team.mutex);
  for (;;) {
    team.wake.wait(lock, [&] { return team.ending || team.next < team.jobs.size(); });
    if (team.next >= team.jobs.size()) return nullptr;
    const std::function<void()>& job = team.jobs[team.next++];
    ++team.running;
    lock.unlock();
    job();
    lock.lock();
    if (--team.running == 0) team.finished.notify_all();
  }
}

}  // namespace

ThreadTeam::ThreadTeam(std::size_t stackBytes) : state_(std::make_unique<TeamState>()) {
  state_->stackBytes = stackBytes;
}

ThreadTeam::~ThreadTeam() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->ending = true;
  }
  state_->wake.notify_all();
  for (const pthread_t thread : state_->threads) ::pthread_join(thread, nullptr);
}

void ThreadTeam::run(std::span<const std::function<void()>> jobs) {
  if (jobs.empty()) return;
  TeamState& team = *state_;
  // Room first: nothing may fail once a thread is running. Without the
  // memory for a thread, the round still runs, with the workers there are.
  team.threads.reserve(jobs.size());
  while (team.threads.size() + 1 < jobs.size()) {
    pthread_t thread;
    if (!startThread(thread, team.stackBytes, runTeamWorker, &team)) break;
    team.threads.push_back(thread);
  }
  {
    const std::lock_guard lock(team.mutex);
    team.jobs = jobs.subspan(1);
    team.next = 0;
  }
  team.wake.notify_all();
  jobs[0]();
  std::unique_lock lock(team.mutex);
  while (team.next < team.jobs.size()) {
    const std::function<void()>& job = team.jobs[team.next++];
    lock.unlock();
    job();
    lock.lock();
  }
  team.finished.wait(lock, [&] { return team.running == 0; });
  team.jobs = {};
  team.next = 0;
}

}  // namespace pellux
