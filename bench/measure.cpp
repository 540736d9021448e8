// Times commands side by side: every repetition runs each command once, so
// whatever the machine is doing at that moment (other jobs, cache state,
// frequency changes) falls on all of them alike and their ratios stay fair.
// The starting command rotates from one repetition to the next, so that no
// command always runs right after the same neighbour.
//
//   measure [-n REPS] [-w WARMUP] COMMAND [-- COMMAND]...
//   COMMAND: [-l LABEL] [-o STDOUT] [-e STDERR] PROGRAM [ARG]...
//
// STDOUT and STDERR are files the child's streams are redirected to (created
// or truncated, /dev/null included); without them the child inherits ours.
// The warm-up rounds run every command but are not counted; they bring the
// inputs into the page cache and the binaries into memory.
//
// Output, one tab-separated line per command after a header line:
//   label runs min_s median_s max_s peak_rss_bytes failures
// Wall time is taken around fork and wait4 with the monotonic clock; the peak
// resident set is the child's ru_maxrss from wait4, the largest over all runs.
// The exit status is 1 when any run of any command failed (non-zero status or
// a signal), and the first failure of each command is described on stderr.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Command {
  std::string label;
  std::string stdoutPath;
  std::string stderrPath;
  std::vector<std::string> argv;
  std::vector<double> seconds;
  long peakRssKb = 0;
  int failures = 0;
};

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void redirect(const std::string& path, int stream) {
  if (path.empty()) return;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || dup2(fd, stream) < 0) _exit(126);
  close(fd);
}

struct Outcome {
  double seconds = 0;
  long maxRssKb = 0;
  int status = 0;
  bool started = false;
};

Outcome runOnce(const Command& command, std::vector<char*>& argv) {
  Outcome outcome;
  const double start = now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return outcome;
  }
  if (pid == 0) {
    redirect(command.stdoutPath, STDOUT_FILENO);
    redirect(command.stderrPath, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  rusage usage{};
  int status = 0;
  pid_t waited = 0;
  do {
    waited = wait4(pid, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  outcome.seconds = now() - start;
  if (waited < 0) {
    std::perror("wait4");
    return outcome;
  }
  outcome.started = true;
  outcome.status = status;
  outcome.maxRssKb = usage.ru_maxrss;
  return outcome;
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

bool succeeded(const Outcome& outcome) {
  return outcome.started && WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr,
               "measure: %s\n"
               "usage: measure [-n REPS] [-w WARMUP] COMMAND [-- COMMAND]...\n"
               "       COMMAND: [-l LABEL] [-o STDOUT] [-e STDERR] PROGRAM [ARG]...\n",
               problem);
  std::exit(2);
}

int parseCount(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < 0 || value > 1000000) usage("bad count");
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 5;
  int warmup = 1;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-n" && i + 1 < argc) {
      reps = parseCount(argv[++i]);
    } else if (arg == "-w" && i + 1 < argc) {
      warmup = parseCount(argv[++i]);
    } else {
      break;
    }
  }
  if (reps < 1) usage("at least one repetition is needed");

  std::vector<Command> commands;
  while (i < argc) {
    Command command;
    for (; i < argc; ++i) {
      const std::string_view arg = argv[i];
      if (arg == "-l" && i + 1 < argc) {
        command.label = argv[++i];
      } else if (arg == "-o" && i + 1 < argc) {
        command.stdoutPath = argv[++i];
      } else if (arg == "-e" && i + 1 < argc) {
        command.stderrPath = argv[++i];
      } else {
        break;
      }
    }
    for (; i < argc && std::string_view(argv[i]) != "--"; ++i) command.argv.emplace_back(argv[i]);
    if (i < argc) ++i;  // the separator
    if (command.argv.empty()) usage("a command has no program");
    if (command.label.empty()) command.label = command.argv[0];
    commands.push_back(std::move(command));
  }
  if (commands.empty()) usage("no command given");

  // The argument vectors are built once, so nothing is allocated between
  // taking the start time and forking.
  std::vector<std::vector<char*>> argvs;
  for (Command& command : commands) {
    std::vector<char*> v;
    for (std::string& arg : command.argv) v.push_back(arg.data());
    v.push_back(nullptr);
    argvs.push_back(std::move(v));
    command.seconds.reserve(static_cast<std::size_t>(reps));
  }

  const std::size_t k = commands.size();
  for (int round = 0; round < warmup + reps; ++round) {
    for (std::size_t j = 0; j < k; ++j) {
      const std::size_t index = (j + static_cast<std::size_t>(round)) % k;
      Command& command = commands[index];
      const Outcome outcome = runOnce(command, argvs[index]);
      if (!succeeded(outcome)) {
        if (command.failures == 0) {
          std::fprintf(stderr, "measure: %s failed: %s\n", command.label.c_str(),
                       outcome.started ? describe(outcome.status).c_str() : "not started");
        }
        ++command.failures;
      }
      if (round < warmup) continue;
      command.seconds.push_back(outcome.seconds);
      command.peakRssKb = std::max(command.peakRssKb, outcome.maxRssKb);
    }
  }

  bool anyFailed = false;
  std::printf("label\truns\tmin_s\tmedian_s\tmax_s\tpeak_rss_bytes\tfailures\n");
  for (const Command& command : commands) {
    const auto [lo, hi] = std::minmax_element(command.seconds.begin(), command.seconds.end());
    std::printf("%s\t%zu\t%.6f\t%.6f\t%.6f\t%ld\t%d\n", command.label.c_str(), command.seconds.size(), *lo,
                median(command.seconds), *hi, command.peakRssKb * 1024L, command.failures);
    anyFailed = anyFailed || command.failures > 0;
  }
  return anyFailed ? 1 : 0;
}
