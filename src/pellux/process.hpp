// Child processes and the signals around them. Each child (the build
// command through /bin/sh, or a built program) runs in a process group of
// its own, with the signals pellux ignores back at their defaults, and has
// the terminal while it runs. A SIGINT, SIGTERM or SIGHUP sent to pellux
// while it waits ends the child's whole group and then the command, by that
// signal; so does a SIGINT or SIGQUIT typed at the terminal, which only the
// child's group gets (pellux passes it on to its own group, where the shell
// that started it may be waiting), and a child that died writing into a closed pipe ends
// the command quietly by SIGPIPE, as the shell expects of a command in a
// pipeline.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pellux {

// Called once, first, on the main thread: SIGPIPE and SIGXFSZ are ignored
// (a closed pipe or a file-size limit becomes an error report), SIGCHLD,
// SIGINT and SIGTERM get their default actions whatever was inherited, and
// the stop signals and SIGCHLD are blocked on this thread, so that only the
// thread that waits for a child ever takes them.
void setUpSignals();

// On the thread that runs the command: the stop signals end the process at
// once, except while a child is being waited for.
void allowStopSignals();

// Where a child's standard output goes.
enum class ChildOutput { inherit, toStderr };

// A line for standard error once a child has run for `milliseconds` and is
// still running: a word for the user that a wait is expected, which a quick
// child never shows.
struct SlowNotice {
  long milliseconds = 0;
  std::string_view line;
};

// How a command line's child is set up, beyond what it inherits.
struct ChildSetup {
  ChildOutput output = ChildOutput::inherit;
  // The files it creates are for the user alone (umask 077).
  bool privateFiles = false;
  // Its TMPDIR, where the C compiler keeps its own files, when not empty.
  std::string tempDir;
  // Written while it runs, when not null.
  const SlowNotice* notice = nullptr;
};

// Runs a command line through /bin/sh and waits: -1 when the shell cannot be
// started, 128 + N when it was ended by signal N, else its exit status.
// The stops described above are thrown as a CommandStop with its signal.
int execCmd(const std::string& commandLine, const ChildSetup& setup = {});

// Runs the executable open at `fd` as `path`, with `args` after its name,
// and waits; the status as for execCmd.
int execProgram(int fd, const std::string& path, std::span<const std::string> args = {});

// Ends the process by `signal`, with its default action (for a command that
// was interrupted, after its line has been written), sent to the whole
// process group with `wholeGroup`.
[[noreturn]] void endBySignal(int signal, bool wholeGroup);

}  // namespace pellux
