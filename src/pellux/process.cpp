// Child processes and the signals around them (the contract is in
// process.hpp). One thread starts and waits for a child at a time; while it
// waits, it takes SIGCHLD and the stop signals with sigwaitinfo, so that
// none of them can be lost between a check and a wait.
#include "pellux/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "pellux/stop.hpp"

extern char** environ;

namespace pellux {

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// How long a child may take to end after it has been passed a stop signal,
// before its group is killed.
constexpr long graceSeconds = 2;

bool isIgnored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

sigset_t setOf(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : signals) sigaddset(&set, signal);
  return set;
}

// The stop signals a wait takes. A SIGHUP ignored when pellux started (as
// under nohup) stays ignored, for pellux and for its children.
sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : stopSignals) {
    if (!isIgnored(signal)) sigaddset(&set, signal);
  }
  return set;
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGQUIT: return "SIGQUIT";
    default: return "SIGHUP";
  }
}

// The terminal, when pellux runs in its foreground: the child gets it while
// it runs, so that it can read from it and a typed interrupt reaches it.
int foregroundTerminal() {
  if (::isatty(STDIN_FILENO) != 1) return -1;
  return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp() ? STDIN_FILENO : -1;
}

// Hands the terminal to a process group. A process outside the foreground
// may do so only with SIGTTOU blocked.
void giveTerminal(int terminal, pid_t group) {
  if (terminal < 0) return;
  const sigset_t ttou = setOf({SIGTTOU});
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  ::tcsetpgrp(terminal, group);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

struct Launch {
  const char* const* argv;
  int programFd = -1;     // run this open executable rather than /bin/sh
  bool isScript = false;  // it starts with "#!"
  ChildOutput output = ChildOutput::inherit;
  bool privateFiles = false;
  char* const* environment = environ;
  int terminal = -1;
  const SlowNotice* notice = nullptr;
};

// pellux's environment with `name`=`value` in place of any `name` there: the
// strings live in `storage`, the array in the result.
std::vector<char*> environmentWith(const std::string& name, const std::string& value, std::vector<std::string>& storage) {
  storage.clear();
  for (char* const* entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (!(text.starts_with(name) && text.size() > name.size() && text[name.size()] == '=')) storage.emplace_back(text);
  }
  storage.push_back(name + "=" + value);
  std::vector<char*> pointers;
  for (std::string& entry : storage) pointers.push_back(entry.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Between fork and exec only async-signal-safe calls are allowed.
[[noreturn]] void startChild(const Launch& launch) {
  ::setpgid(0, 0);
  if (launch.terminal >= 0) {
    // The parent does this too; whichever comes first, the child never
    // reads the terminal from the background.
    const sigset_t ttou = setOf({SIGTTOU});
    ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
    ::tcsetpgrp(launch.terminal, ::getpgrp());
  }
  // Ignored signals stay ignored across exec; these are pellux's own choice.
  setDisposition(SIGPIPE, SIG_DFL);
  setDisposition(SIGXFSZ, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (launch.privateFiles) ::umask(077);
  if (launch.output == ChildOutput::toStderr && ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) ::_exit(127);
  char* const* argv = const_cast<char* const*>(launch.argv);
  if (launch.programFd >= 0) {
    // A script is started through /dev/fd/N, which must then stay open; a
    // compiled program gets no descriptor of its own file.
    if (launch.isScript) ::fcntl(launch.programFd, F_SETFD, 0);
    ::fexecve(launch.programFd, argv, launch.environment);
  } else {
    ::execve("/bin/sh", argv, launch.environment);
  }
  ::_exit(127);
}

struct Outcome {
  int status = 0;  // as waitpid gives it
  int signal = 0;  // the stop signal that ended the wait, or 0
  bool reaped = false;
};

// A child stopped from the terminal stops pellux too, and both go on
// together, as a shell's job does.
void followStop(pid_t child, int terminal) {
  if (terminal < 0) return;
  giveTerminal(terminal, ::getpgrp());
  ::kill(::getpid(), SIGSTOP);
  giveTerminal(terminal, child);
  ::kill(-child, SIGCONT);
}

timespec secondsFromNow(long seconds) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  now.tv_sec += seconds;
  return now;
}

// The time left until `deadline`, or false when it has passed.
bool timeLeft(const timespec& deadline, timespec& left) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  long long nanoseconds = (deadline.tv_sec - now.tv_sec) * 1'000'000'000LL + (deadline.tv_nsec - now.tv_nsec);
  if (nanoseconds <= 0) return false;
  left.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000LL);
  left.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000LL);
  return true;
}

// The child has the terminal meanwhile; a terminal that stops background
// writers (TOSTOP) lets this one through only with SIGTTOU blocked.
void writeNotice(std::string_view line) {
  const sigset_t ttou = setOf({SIGTTOU});
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  const std::string text = std::string(line) + "\n";
  // A notice that cannot be written changes nothing about the build.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

timespec millisecondsFromNow(long milliseconds) {
  timespec then = secondsFromNow(milliseconds / 1000);
  then.tv_nsec += (milliseconds % 1000) * 1'000'000L;
  if (then.tv_nsec >= 1'000'000'000L) {
    then.tv_nsec -= 1'000'000'000L;
    ++then.tv_sec;
  }
  return then;
}

// The next signal of the set, or 0 once the notice's time has come (after
// which the notice is written and waiting goes on without a deadline).
int nextSignal(const sigset_t& waitSet, const SlowNotice*& notice, const timespec& deadline) {
  timespec left{};
  if (notice == nullptr) return ::sigwaitinfo(&waitSet, nullptr);
  if (timeLeft(deadline, left)) {
    const int signal = ::sigtimedwait(&waitSet, nullptr, &left);
    if (signal > 0 || errno != EAGAIN) return signal;
  }
  writeNotice(notice->line);
  notice = nullptr;
  return 0;
}

Outcome waitFor(pid_t child, int terminal, const sigset_t& waitSet, const SlowNotice* notice) {
  Outcome outcome;
  const timespec noticeDeadline = millisecondsFromNow(notice != nullptr ? notice->milliseconds : 0);
  for (;;) {
    const pid_t done = ::waitpid(child, &outcome.status, WNOHANG | WUNTRACED);
    if (done == child) {
      if (WIFSTOPPED(outcome.status)) {
        followStop(child, terminal);
        continue;
      }
      outcome.reaped = true;
      return outcome;
    }
    if (done < 0 && errno != EINTR) {
      outcome.status = -1;
      return outcome;
    }
    const int signal = nextSignal(waitSet, notice, noticeDeadline);
    if (signal > 0 && signal != SIGCHLD) {
      outcome.signal = signal;
      return outcome;
    }
  }
}


// Passes the signal to the child's whole group, gives it a moment to end,
// then kills whatever of the group is left, so that nothing outlives pellux.
void endGroup(pid_t child, int signal) {
  ::kill(-child, signal);
  ::kill(-child, SIGCONT);  // a stopped group could not act on it
  const sigset_t chld = setOf({SIGCHLD});
  const timespec deadline = secondsFromNow(graceSeconds);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) break;
    timespec left{};
    if (!timeLeft(deadline, left)) {
      ::kill(-child, SIGKILL);
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    ::sigtimedwait(&chld, nullptr, &left);
  }
  ::kill(-child, SIGKILL);
}

// A stop signal that came after the child ended, taken before the signals
// are unblocked again (which would end pellux without a word).
int pendingStop(const sigset_t& stops) {
  const timespec now{};
  int found = 0;
  for (;;) {
    const int signal = ::sigtimedwait(&stops, nullptr, &now);
    if (signal <= 0) return found;
    if (found == 0) found = signal;
  }
}

int statusOf(const Outcome& outcome) {
  if (!outcome.reaped) return -1;
  if (WIFSIGNALED(outcome.status)) return 128 + WTERMSIG(outcome.status);
  if (WIFEXITED(outcome.status)) return WEXITSTATUS(outcome.status);
  return -1;
}

int runChild(Launch launch) {
  const sigset_t stops = stopSet();
  sigset_t waitSet = stops;
  sigaddset(&waitSet, SIGCHLD);
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &waitSet, &previous);
  launch.terminal = foregroundTerminal();
  const pid_t child = ::fork();
  if (child == 0) startChild(launch);
  Outcome outcome;
  if (child > 0) {
    ::setpgid(child, child);
    giveTerminal(launch.terminal, child);
    outcome = waitFor(child, launch.terminal, waitSet, launch.notice);
    if (outcome.signal != 0) endGroup(child, outcome.signal);
    giveTerminal(launch.terminal, ::getpgrp());
  }
  const int late = pendingStop(stops);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  const int stop = outcome.signal != 0 ? outcome.signal : late;
  if (stop != 0) throw CommandStop{std::string("Error: Interrupted by ") + signalName(stop), stop};
  if (outcome.reaped && WIFSIGNALED(outcome.status)) {
    // Typed at the terminal, these reach only the child's group; the shell
    // must still see the command end by them, or a loop over pellux would
    // go on.
    const int signal = WTERMSIG(outcome.status);
    if (signal == SIGINT || signal == SIGQUIT) {
      throw CommandStop{std::string("Error: Interrupted by ") + signalName(signal), signal, launch.terminal >= 0};
    }
    // The reader of the output has gone, which is no failure to report.
    if (signal == SIGPIPE) throw CommandStop{"", SIGPIPE};
  }
  return child < 0 ? -1 : statusOf(outcome);
}

}  // namespace

void setUpSignals() {
  setDisposition(SIGPIPE, SIG_IGN);
  setDisposition(SIGXFSZ, SIG_IGN);
  // An inherited "ignore" of SIGCHLD would make the kernel reap the children
  // before they could be waited for.
  setDisposition(SIGCHLD, SIG_DFL);
  setDisposition(SIGINT, SIG_DFL);
  setDisposition(SIGTERM, SIG_DFL);
  if (!isIgnored(SIGHUP)) setDisposition(SIGHUP, SIG_DFL);
  const sigset_t blocked = setOf({SIGINT, SIGTERM, SIGHUP, SIGCHLD});
  ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

void allowStopSignals() {
  const sigset_t stops = setOf({SIGINT, SIGTERM, SIGHUP});
  ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

int execCmd(const std::string& commandLine, const ChildSetup& setup) {
  const char* const argv[] = {"sh", "-c", commandLine.c_str(), nullptr};
  Launch launch{argv, -1, false, setup.output, setup.privateFiles};
  launch.notice = setup.notice;
  std::vector<std::string> storage;
  std::vector<char*> environment;
  if (!setup.tempDir.empty()) {
    environment = environmentWith("TMPDIR", setup.tempDir, storage);
    launch.environment = environment.data();
  }
  return runChild(launch);
}

int execProgram(int fd, const std::string& path, std::span<const std::string> args) {
  std::vector<const char*> argv = {path.c_str()};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  char start[2] = {};
  const bool isScript = ::pread(fd, start, sizeof start, 0) == 2 && start[0] == '#' && start[1] == '!';
  return runChild(Launch{argv.data(), fd, isScript});
}

void endBySignal(int signal, bool wholeGroup) {
  setDisposition(signal, SIG_DFL);
  const sigset_t set = setOf({signal});
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  if (wholeGroup) ::kill(0, signal);
  ::raise(signal);
  // Only a signal whose default action does not end the process gets here.
  ::_exit(1);
}

}  // namespace pellux
