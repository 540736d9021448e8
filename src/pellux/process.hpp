// Child processes and the signals around them. Each child (the build
// command through /bin/sh, or a built program) runs in a process group of
// its own, with the signals pellux ignores back at their defaults, and has
// the terminal while it runs. A SIGINT, SIGTERM or SIGHUP sent to pellux
// while it waits ends the child's whole group and then the command.
#pragma once

#include <string>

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

// Runs a command line through /bin/sh and waits: -1 when the shell cannot be
// started, 128 + N when it was ended by signal N, else its exit status.
int execCmd(const std::string& commandLine, ChildOutput output = ChildOutput::inherit);

// Runs the executable open at `fd` as `path`, without arguments, and waits;
// the status as for execCmd.
int execProgram(int fd, const std::string& path);

}  // namespace pellux
