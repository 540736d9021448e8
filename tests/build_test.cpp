// The build directory, module names and the files written there, on real
// directories and files. Cases that need another user's files run only as
// root (as CI does), which can give files away with chown.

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
#include "pellux/stop.hpp"
#include "support.hpp"
#include "types/types.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pellux::test_support;

constexpr uid_t otherUser = 4242;
constexpr gid_t nobodyGroup = 65534;

bool isRoot() { return ::geteuid() == 0; }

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

}  // namespace
