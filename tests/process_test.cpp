// Children and signals: the shell's statuses, and what pellux does with
// SIGPIPE, SIGCHLD and the stop signals, on real processes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pellux/process.hpp"
#include "pellux/stop.hpp"
#include "support.hpp"

namespace {

using namespace pellux::test_support;

TEST(ExecCmd, ReportsTheShellsStatus) {
  EXPECT_EQ(pellux::execCmd("true"), 0);
  EXPECT_EQ(pellux::execCmd("exit 3"), 3);
  EXPECT_EQ(pellux::execCmd("kill -TERM $$"), 128 + SIGTERM);
  EXPECT_EQ(pellux::execCmd("pellux-no-such-command-anywhere 2>/dev/null"), 127);
}

// Restores the caller's SIGPIPE disposition however the test ends.
class SigpipeIgnored : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = std::signal(SIGPIPE, SIG_IGN); }
  void TearDown() override { std::signal(SIGPIPE, previous_); }

 private:
  void (*previous_)(int) = SIG_DFL;
};

TEST_F(SigpipeIgnored, ChildrenGetTheDefaultAndTheCallerKeepsItsOwn) {
  // An ignored signal would survive into the shell, and "kill" would then
  // leave it running to "exit 7". A child that dies of it ends the command
  // quietly by the same signal.
  try {
    pellux::execCmd("kill -PIPE $$; exit 7");
    ADD_FAILURE() << "the shell went on to exit 7";
  } catch (const pellux::CommandStop& stop) {
    EXPECT_EQ(stop.signal, SIGPIPE);
    EXPECT_EQ(stop.line, "");
  }
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

// ---- Children and signals ------------------------------------------------------------

class SignalDisposition {
 public:
  SignalDisposition(int signal, void (*handler)(int)) : signal_(signal), previous_(std::signal(signal, handler)) {}
  ~SignalDisposition() { std::signal(signal_, previous_); }
  SignalDisposition(const SignalDisposition&) = delete;
  SignalDisposition& operator=(const SignalDisposition&) = delete;

 private:
  int signal_;
  void (*previous_)(int);
};

TEST(ExecCmd, WorksWithSigchldIgnored) {
  // An ignored SIGCHLD lets the kernel reap children before anyone waits.
  SignalDisposition ignored(SIGCHLD, SIG_IGN);
  pellux::setUpSignals();
  pellux::allowStopSignals();
  EXPECT_EQ(pellux::execCmd("exit 0"), 0);
  EXPECT_EQ(pellux::execCmd("exit 4"), 4);
}

TEST(ExecCmd, TheChildsTemporaryDirectoryCanBeGiven) {
  ::setenv("TEMP", "temp-kept", 1);
  pellux::ChildSetup setup;
  setup.tempDir = "/given/dir";
  EXPECT_EQ(pellux::execCmd("test \"$TMPDIR\" = /given/dir && test \"$TEMP\" = temp-kept", setup), 0);
  setup.privateFiles = true;
  EXPECT_EQ(pellux::execCmd("test \"$(umask)\" = 0077", setup), 0);
  ::unsetenv("TEMP");
}

TEST(ExecCmd, OutputCanGoToStandardError) {
  Scratch scratch;
  const std::string file = scratch / "stderr";
  const int saved = ::dup(STDERR_FILENO);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, STDERR_FILENO);
  pellux::ChildSetup setup;
  setup.output = pellux::ChildOutput::toStderr;
  const int status = pellux::execCmd("echo to-stderr", setup);
  ::dup2(saved, STDERR_FILENO);
  ::close(fd);
  ::close(saved);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(contentOf(file), "to-stderr\n");
}

// Whether the process has ended (a zombie waiting for its reaper has).
bool hasEnded(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  const std::string stat = contentOf("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

// A killed process takes a moment to end; it has 10 seconds, not 30.
bool endsSoon(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    if (hasEnded(pid)) return true;
    ::usleep(10000);
  }
  return false;
}

TEST(ExecCmd, AStopSignalEndsTheChildsGroupAndTheCommand) {
  Scratch scratch;
  for (const auto& [signal, name] : {std::pair{SIGINT, "INT"}, {SIGTERM, "TERM"}, {SIGHUP, "HUP"}}) {
    const std::string pidFile = scratch / name;
    // A grandchild, which a signal sent to the shell alone would leave
    // running; the shell sends the signal to the test itself.
    const std::string command = "sh -c 'echo $$ > " + pidFile + "; exec sleep 30' & while [ ! -s " + pidFile +
                                " ]; do :; done; kill -" + name + " $PPID; wait";
    EXPECT_EQ(failureOf([&] { pellux::execCmd(command); }), std::string("Error: Interrupted by SIG") + name);
    const pid_t grandchild = std::atoi(contentOf(pidFile).c_str());
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(endsSoon(grandchild)) << name;
    (void)signal;
  }
}

}  // namespace
