// The build directory, module names, the files written there and by compile,
// and the children: on real directories, files and processes. Cases that
// need another user's files run only as root (as CI does), which can give
// files away with chown.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pellux/build.hpp"
#include "pellux/files.hpp"
#include "pellux/process.hpp"
#include "pellux/stop.hpp"
#include "types/types.hpp"

namespace {

namespace fs = std::filesystem;

constexpr uid_t otherUser = 4242;
constexpr gid_t nobodyGroup = 65534;

bool isRoot() { return ::geteuid() == 0; }

// A fresh directory under /tmp, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    std::string pattern = "/tmp/pellux-build-test.XXXXXX";
    path_ = ::mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string makeDir(const std::string& path, mode_t mode) {
  fs::create_directories(path);
  ::chmod(path.c_str(), mode);
  return path;
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

mode_t modeOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The message of the stop or IOError that `action` ends with, or "".
template <typename Action>
std::string failureOf(Action action) {
  try {
    action();
  } catch (const pellux::CommandStop& stop) {
    return stop.line;
  } catch (const pellux::PelluxError& error) {
    return error.what();
  }
  return "";
}

class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// ---- Module names ----------------------------------------------------------

struct NameCase {
  std::string name;
  std::string expected;
};

TEST(ModuleName, ValidNamesStayAndOthersAreDerived) {
  const NameCase cases[] = {
      {"hello", "hello_generated"},
      {"Hello_World2", "Hello_World2_generated"},
      {"caf\xC3\xA9", "caf\xC3\xA9_generated"},  // bytes from 128 up are letters to nim
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9_generated"},
      {"hello-world", "hello_world_generated"},
      {"01-intro", "m01_intro_generated"},
      {"a.b", "a_b_generated"},
      {"a__b", "a_b_generated"},
      {"a-_-b", "a_b_generated"},
      {"trailing_", "trailing_generated"},
      {"prog.", "prog_generated"},
      {"_x", "m_x_generated"},
      {".hidden", "m_hidden_generated"},
      {"it's odd", "it_s_odd_generated"},
      {"2", "m2_generated"},
      {"---", "m_generated"},
      {"", "m_generated"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(pellux::moduleNameFor(c.name, "_generated"), c.expected) << c.name;
  EXPECT_EQ(pellux::moduleNameFor("hello-world", "_exec"), "hello_world_exec");
}

// ---- The build directory -----------------------------------------------------

TEST(PlanBuild, AnOwnerOnlyDirectoryIsUsedAsItIs) {
  Scratch scratch;
  const std::string own = makeDir(scratch / "own", 0700);
  const pellux::BuildTarget target = pellux::planBuild(own + "/", "hello", "_generated");
  EXPECT_FALSE(target.privateDirectory);
  EXPECT_EQ(target.directory, own + "/");
  EXPECT_EQ(target.module, own + "/hello_generated.nim");
  EXPECT_EQ(target.executable, own + "/hello_generated");
  EXPECT_EQ(target.nimcache, own + "/hello_generated_nimcache");
  // /tmp, above it, is writable by everyone.
  EXPECT_TRUE(target.sharedAncestor);
}

TEST(PlanBuild, ADirectoryOthersMayWriteToGetsAPrivateOne) {
  Scratch scratch;
  const std::string uid = std::to_string(::geteuid());
  // Sticky: others may add entries but rename or remove only their own.
  for (const mode_t mode : {01777, 01770, 01733}) {
    const std::string shared = makeDir(scratch / ("shared" + std::to_string(mode)), mode);
    const pellux::BuildTarget target = pellux::planBuild(shared + "/", "a.b", "_generated");
    EXPECT_TRUE(target.privateDirectory) << mode;
    EXPECT_EQ(target.directory, shared + "/pellux-" + uid + "/") << mode;
    EXPECT_EQ(target.module, shared + "/pellux-" + uid + "/a_b_generated.nim") << mode;
    EXPECT_TRUE(target.sharedAncestor) << mode;
  }
}

TEST(PlanBuild, AGroupOfTheUserAloneIsNoOtherUser) {
  if (!isRoot()) GTEST_SKIP() << "needs a group known to hold only the current user: root's";
  // Writable by its group, so not the owner's alone, and given a private
  // directory; but nobody else is in the group to replace that.
  Scratch scratch;
  const std::string group = makeDir(scratch / "group", 0770);
  ASSERT_EQ(::chown(group.c_str(), 0, 0), 0);
  const pellux::BuildTarget target = pellux::planBuild(group, "t", "_generated");
  EXPECT_TRUE(target.privateDirectory);
  EXPECT_EQ(target.directory, group + "/pellux-0/");
}

TEST(PlanBuild, AMissingDirectoryKeepsThePathSoThatWritingFails) {
  Scratch scratch;
  const pellux::BuildTarget target = pellux::planBuild(scratch / "no/such/", "t", "_generated");
  EXPECT_EQ(target.module, scratch / "no/such/t_generated.nim");
}

TEST(PlanBuild, TheRootHasNoDirectoryAbove) {
  if (!isRoot()) GTEST_SKIP() << "/ is a directory of root";
  const pellux::BuildTarget target = pellux::planBuild("/", "t", "_generated");
  EXPECT_EQ(target.directory, "/");
  EXPECT_FALSE(target.sharedAncestor);
}

TEST(PlanBuild, RefusesPathsNimWouldExpand) {
  Scratch scratch;
  for (const std::string name : {"d$projectname", "x$", "${nim}"}) {
    const std::string dir = makeDir(scratch / name, 0700);
    EXPECT_EQ(failureOf([&] { pellux::planBuild(dir, "t", "_generated"); }),
              "Error: Refusing to build in " + dir + ": nim would expand the \"$\" in its path");
  }
}

TEST(PlanBuild, RefusesADirectoryAnotherUserCanReplace) {
  Scratch scratch;
  // Anyone who may write to a directory that is not sticky may rename its
  // entries, the private directory included.
  const std::string open = makeDir(scratch / "open", 0777);
  const std::string mine = makeDir(open + "/mine", 0700);
  EXPECT_EQ(failureOf([&] { pellux::planBuild(mine, "t", "_generated"); }),
            "Error: Refusing to build in " + mine + ": another user can replace " + open);
  if (isRoot()) {
    // The group of the user nobody, whose primary group it is.
    const std::string group = makeDir(scratch / "group", 0770);
    ASSERT_EQ(::chown(group.c_str(), 0, nobodyGroup), 0);
    EXPECT_EQ(failureOf([&] { pellux::planBuild(group, "t", "_generated"); }),
              "Error: Refusing to build in " + group + "/pellux-0: another user can replace " + group);
  }
  // The same directory reached through a symbolic link.
  const std::string link = scratch / "link";
  fs::create_directory_symlink(mine, link);
  EXPECT_EQ(failureOf([&] { pellux::planBuild(link + "/.", "t", "_generated"); }),
            "Error: Refusing to build in " + link + ": another user can replace " + open);
  if (!isRoot()) return;
  // In a sticky directory, entries of another user are theirs to replace.
  const std::string sticky = makeDir(scratch / "sticky", 01777);
  const std::string theirs = makeDir(sticky + "/theirs", 0755);
  ASSERT_EQ(::chown(theirs.c_str(), otherUser, otherUser), 0);
  EXPECT_EQ(failureOf([&] { pellux::planBuild(theirs, "t", "_generated"); }),
            "Error: Refusing to build in " + theirs + "/pellux-0: another user can replace " + theirs);
  const std::string theirLink = sticky + "/their-link";
  fs::create_directory_symlink(scratch / "sticky", theirLink);
  ASSERT_EQ(::lchown(theirLink.c_str(), otherUser, otherUser), 0);
  EXPECT_EQ(failureOf([&] { pellux::planBuild(theirLink, "t", "_generated"); }),
            "Error: Refusing to build in " + theirLink + "/pellux-0: another user can replace " + theirLink);
}

TEST(PrepareBuildDirectory, CreatesItPrivateWhateverTheUmask) {
  for (const mode_t mask : {0000, 0022, 0277}) {
    Umask umask(mask);
    Scratch scratch;
    const std::string shared = makeDir(scratch / "shared", 01777);
    const pellux::BuildTarget target = pellux::planBuild(shared, "t", "_generated");
    pellux::prepareBuildDirectory(target);
    EXPECT_EQ(modeOf(shared + "/pellux-" + std::to_string(::geteuid())), 0700u) << mask;
    pellux::prepareBuildDirectory(target);  // and uses it again
  }
}

TEST(PrepareBuildDirectory, StopsUnlessItIsAPrivateDirectoryOfOurs) {
  Scratch scratch;
  const std::string shared = makeDir(scratch / "shared", 01777);
  const std::string privateDir = shared + "/pellux-" + std::to_string(::geteuid());
  const pellux::BuildTarget target = pellux::planBuild(shared, "t", "_generated");
  const std::string refusal = "Error: Refusing to build in " + privateDir +
                              ": it is not a directory of the current user closed to everyone else";

  makeDir(privateDir, 0755);
  EXPECT_EQ(failureOf([&] { pellux::prepareBuildDirectory(target); }), refusal);
  fs::remove(privateDir);

  const std::string elsewhere = makeDir(scratch / "elsewhere", 0700);
  fs::create_directory_symlink(elsewhere, privateDir);
  EXPECT_EQ(failureOf([&] { pellux::prepareBuildDirectory(target); }), refusal);
  fs::remove(privateDir);

  putFile(privateDir, "");
  EXPECT_EQ(failureOf([&] { pellux::prepareBuildDirectory(target); }), refusal);
  fs::remove(privateDir);

  if (isRoot()) {
    makeDir(privateDir, 0700);
    ASSERT_EQ(::chown(privateDir.c_str(), otherUser, otherUser), 0);
    EXPECT_EQ(failureOf([&] { pellux::prepareBuildDirectory(target); }), refusal);
  }
}

// ---- Files of the build directory ------------------------------------------------

TEST(WriteBuildFile, CreatesAFreshPrivateFileAndReplacesOurOwn) {
  Umask umask(0);
  Scratch scratch;
  const std::string path = scratch / "m.nim";
  pellux::writeBuildFile(path, "first\n");
  EXPECT_EQ(contentOf(path), "first\n");
  EXPECT_EQ(modeOf(path), 0600u);
  ::chmod(path.c_str(), 0666);
  struct stat before {};
  ::stat(path.c_str(), &before);
  pellux::writeBuildFile(path, "second\n");
  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(contentOf(path), "second\n");
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file, renamed into place
  EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"m.nim"});
}

TEST(WriteBuildFile, NeverWritesThroughWhatOthersPlanted) {
  Scratch scratch;
  const std::string path = scratch / "m.nim";
  const std::string victim = scratch / "victim";
  const std::string refusal = "cannot open: " + path;

  putFile(victim, "precious\n");
  fs::create_symlink(victim, path);
  EXPECT_EQ(failureOf([&] { pellux::writeBuildFile(path, "x"); }), refusal);
  EXPECT_TRUE(fs::is_symlink(path));
  fs::remove(path);

  fs::create_hard_link(victim, path);
  EXPECT_EQ(failureOf([&] { pellux::writeBuildFile(path, "x"); }), refusal);
  fs::remove(path);
  EXPECT_EQ(contentOf(victim), "precious\n");

  // A FIFO would make a writer wait for a reader for ever.
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  EXPECT_EQ(failureOf([&] { pellux::writeBuildFile(path, "x"); }), refusal);
  fs::remove(path);

  makeDir(path, 0700);
  EXPECT_EQ(failureOf([&] { pellux::writeBuildFile(path, "x"); }), refusal);
  fs::remove(path);

  if (isRoot()) {
    putFile(path, "planted\n");
    ASSERT_EQ(::chown(path.c_str(), otherUser, otherUser), 0);
    EXPECT_EQ(failureOf([&] { pellux::writeBuildFile(path, "x"); }), refusal);
    EXPECT_EQ(contentOf(path), "planted\n");
    fs::remove(path);
  }
  EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"victim"});
}

// ---- compile's output ----------------------------------------------------------

void writeText(const std::string& path, std::string_view text) { pellux::writeFile(path, std::span(&text, 1)); }

TEST(WriteFile, ReplacesTheFileKeepingItsPermissionBits) {
  Scratch scratch;
  const std::string path = scratch / "out.nim";
  putFile(path, "old\n");
  ::chmod(path.c_str(), 0640);
  writeText(path, "new\n");
  EXPECT_EQ(contentOf(path), "new\n");
  EXPECT_EQ(modeOf(path), 0640u);
  {
    Umask umask(027);
    writeText(scratch / "fresh.nim", "x");
    EXPECT_EQ(modeOf(scratch / "fresh.nim"), 0640u);  // a new file: 0666 less the umask
  }
  EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"fresh.nim", "out.nim"}));
}

TEST(WriteFile, ASymbolicLinkIsReplacedAtItsTarget) {
  Scratch scratch;
  makeDir(scratch / "real", 0755);
  putFile(scratch / "real/out.nim", "old\n");
  fs::create_symlink("real/out.nim", scratch / "link.nim");
  writeText(scratch / "link.nim", "new\n");
  EXPECT_TRUE(fs::is_symlink(scratch / "link.nim"));
  EXPECT_EQ(contentOf(scratch / "real/out.nim"), "new\n");
  // A link to nothing yet makes its target.
  fs::create_symlink("real/later.nim", scratch / "dangling.nim");
  writeText(scratch / "dangling.nim", "made\n");
  EXPECT_EQ(contentOf(scratch / "real/later.nim"), "made\n");
  EXPECT_EQ(namesIn(scratch / "real"), (std::vector<std::string>{"later.nim", "out.nim"}));
}

TEST(WriteFile, DevicesAreWrittenIntoAndDirectoriesRefused) {
  Scratch scratch;
  writeText("/dev/null", "gone\n");
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  makeDir(scratch / "dir", 0755);
  for (const std::string& path : {scratch / "dir", scratch / "dir/", scratch / "no/such.nim", std::string()}) {
    EXPECT_EQ(failureOf([&] { writeText(path, "x"); }), "cannot open: " + path);
  }
  EXPECT_EQ(failureOf([&] { writeText("/dev/full", "x"); }), "cannot write string to file");
}

TEST(WriteFile, AFailedWriteLeavesTheOldFileAndNoOther) {
  Scratch scratch;
  const std::string path = scratch / "out.nim";
  const std::string old(10000, 'o');
  putFile(path, old);
  // A file-size limit makes the write fail part-way (SIGXFSZ ignored, as
  // pellux ignores it).
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string failure = failureOf([&] { writeText(path, std::string(20000, 'n')); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(failure, "cannot write string to file");
  EXPECT_EQ(contentOf(path), old);
  EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"out.nim"});
}

// ---- Reading -----------------------------------------------------------------------

TEST(ReadFile, StopsAtTheLimit) {
  EXPECT_EQ(pellux::readFile("/dev/zero", 100000), std::string(100000, '\0'));
  Scratch scratch;
  putFile(scratch / "f", "abcdef");
  EXPECT_EQ(pellux::readFile(scratch / "f", 3), "abc");
  EXPECT_EQ(pellux::readFile(scratch / "f"), "abcdef");
}

// ---- The build command -------------------------------------------------------------

TEST(BuildCommand, ShowsEveryOptionThatRuns) {
  pellux::BuildTarget target;
  target.module = "/b/it's/m_generated.nim";
  target.executable = "/b/it's/m_generated";
  target.nimcache = "/b/it's/m_generated_nimcache";
  EXPECT_EQ(pellux::buildCommand(target, ""),
            "nim c --nimcache:'/b/it'\\''s/m_generated_nimcache' -o:'/b/it'\\''s/m_generated' "
            "'/b/it'\\''s/m_generated.nim'");
  target.sharedAncestor = true;
  EXPECT_EQ(pellux::buildCommand(target, "-d:release --hints:off"),
            "nim c --skipParentCfg:on -d:release --hints:off --nimcache:'/b/it'\\''s/m_generated_nimcache' "
            "-o:'/b/it'\\''s/m_generated' '/b/it'\\''s/m_generated.nim'");
  target.module = "-m.nim";
  target.executable = "-m";
  target.nimcache = "-m_nimcache";
  EXPECT_EQ(pellux::buildCommand(target, ""), "nim c --skipParentCfg:on --nimcache:-m_nimcache -o:-m ./-m.nim");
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

TEST(ExecCmd, OutputCanGoToStandardError) {
  Scratch scratch;
  const std::string file = scratch / "stderr";
  const int saved = ::dup(STDERR_FILENO);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, STDERR_FILENO);
  const int status = pellux::execCmd("echo to-stderr", pellux::ChildOutput::toStderr);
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
