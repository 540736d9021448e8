// The build directory, module names, the files written there and the build
// command, on real directories and files. Cases that need another user's files run only as
// root (as CI does), which can give files away with chown.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
#include "pellux/build_directory.hpp"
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

pellux::BuildDirectory openIn(const std::string& tempDir) {
  return pellux::BuildDirectory::open(tempDir, "t_generated.nim");
}

std::string privateName() { return "pellux-" + std::to_string(::geteuid()); }

TEST(BuildDirectory, AnOwnerOnlyDirectoryIsUsedAsItIs) {
  Scratch scratch;
  const std::string own = makeDir(scratch / "own", 0700);
  const pellux::BuildDirectory directory = openIn(own + "/");
  EXPECT_EQ(directory.path(), own + "/");
  EXPECT_EQ(directory.pathOf("t_generated.nim"), own + "/t_generated.nim");
  // /tmp, above it, is writable by everyone.
  EXPECT_TRUE(directory.sharedAncestor());
}

TEST(BuildDirectory, ADirectoryOthersMayWriteToGetsAPrivateOneWhateverTheUmask) {
  // Sticky: others may add entries but rename or remove only their own.
  // (Writable by a group of one's own still counts: so "only its owner may
  // write to it" reads in the mode bits.)
  for (const mode_t mode : {01777, 01770, 01733}) {
    for (const mode_t mask : {0000, 0022, 0277}) {
      Umask umask(mask);
      Scratch scratch;
      const std::string shared = makeDir(scratch / "shared", mode);
      const std::string expected = shared + "/" + privateName() + "/";
      EXPECT_EQ(openIn(shared).path(), expected) << mode;
      EXPECT_EQ(modeOf(expected), 0700u) << mask;
      EXPECT_TRUE(openIn(shared).sharedAncestor());
      EXPECT_EQ(openIn(shared + "/").path(), expected);  // and uses it again
    }
  }
}

TEST(BuildDirectory, ANamedUserOrGroupInTheAclIsAnotherUser) {
  // The access ACL as the kernel stores it: user, named user or group, the
  // owning group, the mask and others, each (tag, permissions, id).
  auto aclOf = [](std::uint16_t namedTag, std::uint32_t id, std::uint16_t mask) {
    std::string acl("\x02\0\0\0", 4);
    auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t entryId) {
      const char bytes[8] = {char(tag), char(tag >> 8), char(permissions), 0, char(entryId), char(entryId >> 8),
                             char(entryId >> 16), char(entryId >> 24)};
      acl.append(bytes, 8);
    };
    entry(0x01, 7, 0xFFFFFFFF);
    if (namedTag < 0x04) entry(namedTag, 7, id);
    entry(0x04, 0, 0xFFFFFFFF);
    if (namedTag > 0x04) entry(namedTag, 7, id);
    entry(0x10, mask, 0xFFFFFFFF);
    entry(0x20, 0, 0xFFFFFFFF);
    return acl;
  };
  Scratch scratch;
  const std::string own = makeDir(scratch / "own", 0700);
  if (::setxattr(own.c_str(), "system.posix_acl_access", aclOf(0x02, otherUser, 7).data(), 44, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no ACLs";
  }
  // The mode bits say 0770 (the mask), and the group is the user's own; not
  // sticky, so the other user could rename a private directory away.
  EXPECT_EQ(failureOf([&] { openIn(own); }),
            "Error: Refusing to build in " + own + "/" + privateName() + ": another user can replace " + own);
  const std::string below = makeDir(own + "/below", 0700);
  EXPECT_EQ(failureOf([&] { openIn(below); }),
            "Error: Refusing to build in " + below + ": another user can replace " + own);
  // Under an empty mask the entry gives nothing.
  const std::string masked = makeDir(scratch / "masked", 0700);
  ASSERT_EQ(::setxattr(masked.c_str(), "system.posix_acl_access", aclOf(0x02, otherUser, 0).data(), 44, 0), 0);
  EXPECT_EQ(openIn(masked).path(), masked + "/");
  // A group with another user in it (nobody's own), in a sticky directory.
  const std::string group = makeDir(scratch / "group", 0700);
  ASSERT_EQ(::setxattr(group.c_str(), "system.posix_acl_access", aclOf(0x08, nobodyGroup, 7).data(), 44, 0), 0);
  ASSERT_EQ(::chmod(group.c_str(), 01770), 0);
  EXPECT_EQ(openIn(group).path(), group + "/" + privateName() + "/");
}

TEST(BuildDirectory, AGroupOfTheUserAloneIsNoOtherUser) {
  if (!isRoot()) GTEST_SKIP() << "needs a group known to hold only the current user: root's";
  // Writable by its group, so not the owner's alone, and given a private
  // directory; but nobody else is in the group to replace that.
  Scratch scratch;
  const std::string group = makeDir(scratch / "group", 0770);
  ASSERT_EQ(::chown(group.c_str(), 0, 0), 0);
  EXPECT_EQ(openIn(group).path(), group + "/pellux-0/");
}

TEST(BuildDirectory, AMissingDirectoryCannotBeOpened) {
  Scratch scratch;
  EXPECT_EQ(failureOf([&] { openIn(scratch / "no/such/"); }), "cannot open: " + scratch / "no/such/t_generated.nim");
  putFile(scratch / "file", "");
  EXPECT_EQ(failureOf([&] { openIn(scratch / "file"); }), "cannot open: " + scratch / "file/t_generated.nim");
}

TEST(BuildDirectory, APathIsNeverAnOption) {
  Scratch scratch;
  makeDir(scratch / "-dash", 0700);
  ASSERT_EQ(::chdir(scratch.path().c_str()), 0);
  EXPECT_EQ(openIn("-dash/").path(), "./-dash/");
  ASSERT_EQ(::chdir("/"), 0);
}

TEST(BuildDirectory, TheRootHasNoDirectoryAbove) {
  if (!isRoot()) GTEST_SKIP() << "/ is a directory of root";
  const pellux::BuildDirectory directory = openIn("/");
  EXPECT_EQ(directory.path(), "/");
  EXPECT_FALSE(directory.sharedAncestor());
}

TEST(PlanBuild, RefusesPathsNimWouldExpand) {
  Scratch scratch;
  for (const std::string name : {"d$projectname", "x$", "${nim}"}) {
    const std::string dir = makeDir(scratch / name, 0700);
    EXPECT_EQ(failureOf([&] { pellux::planBuild(dir, "t", "_generated"); }),
              "Error: Refusing to build in " + dir + ": nim would expand the \"$\" in its path");
  }
  EXPECT_EQ(pellux::planBuild(scratch.path(), "a.b", "_generated").moduleFile(), "a_b_generated.nim");
}

TEST(BuildDirectory, RefusesADirectoryAnotherUserCanReplace) {
  Scratch scratch;
  // Anyone who may write to a directory that is not sticky may rename its
  // entries, the private directory included.
  const std::string open = makeDir(scratch / "open", 0777);
  const std::string mine = makeDir(open + "/mine", 0700);
  EXPECT_EQ(failureOf([&] { openIn(mine); }),
            "Error: Refusing to build in " + mine + ": another user can replace " + open);
  if (isRoot()) {
    // The group of the user nobody, whose primary group it is.
    const std::string group = makeDir(scratch / "group", 0770);
    ASSERT_EQ(::chown(group.c_str(), 0, nobodyGroup), 0);
    EXPECT_EQ(failureOf([&] { openIn(group); }),
              "Error: Refusing to build in " + group + "/pellux-0: another user can replace " + group);
  }
  // The same directory reached through a symbolic link.
  const std::string link = scratch / "link";
  fs::create_directory_symlink(mine, link);
  EXPECT_EQ(failureOf([&] { openIn(link + "/."); }),
            "Error: Refusing to build in " + link + ": another user can replace " + open);
  // What is checked is what is used: ".." after a link is the directory
  // that holds the link, as the path reads, not the link target's parent.
  const std::string holder = makeDir(scratch / "holder", 01777);
  fs::create_directory_symlink(scratch / "own-target", holder + "/to-own");
  makeDir(scratch / "own-target", 0700);
  EXPECT_EQ(openIn(holder + "/to-own/..").path(), holder + "/" + privateName() + "/");
  if (!isRoot()) return;
  // In a sticky directory, entries of another user are theirs to replace.
  const std::string sticky = makeDir(scratch / "sticky", 01777);
  const std::string theirs = makeDir(sticky + "/theirs", 0755);
  ASSERT_EQ(::chown(theirs.c_str(), otherUser, otherUser), 0);
  EXPECT_EQ(failureOf([&] { openIn(theirs); }),
            "Error: Refusing to build in " + theirs + "/pellux-0: another user can replace " + theirs);
  const std::string theirLink = sticky + "/their-link";
  fs::create_directory_symlink(scratch / "sticky", theirLink);
  ASSERT_EQ(::lchown(theirLink.c_str(), otherUser, otherUser), 0);
  EXPECT_EQ(failureOf([&] { openIn(theirLink); }),
            "Error: Refusing to build in " + theirLink + "/pellux-0: another user can replace " + theirLink);
}

TEST(BuildDirectory, FallsBackToAFreshDirectoryWhenTheNameIsTaken) {
  Scratch scratch;
  const std::string shared = makeDir(scratch / "shared", 01777);
  const std::string taken = shared + "/" + privateName();
  auto expectFallback = [&](const std::string& what) {
    const pellux::BuildDirectory directory = openIn(shared);
    const std::string prefix = taken + "-";
    EXPECT_EQ(directory.path().substr(0, prefix.size()), prefix) << what;
    EXPECT_EQ(directory.path().size(), prefix.size() + 7) << what;
    EXPECT_EQ(modeOf(directory.path()), 0700u) << what;
    fs::remove(directory.path());
  };
  makeDir(taken, 0755);
  expectFallback("a directory others may enter");
  fs::remove(taken);
  const std::string elsewhere = makeDir(scratch / "elsewhere", 0700);
  fs::create_directory_symlink(elsewhere, taken);
  expectFallback("a link");
  fs::remove(taken);
  putFile(taken, "");
  expectFallback("a file");
  fs::remove(taken);
  if (isRoot()) {
    makeDir(taken, 0700);
    ASSERT_EQ(::chown(taken.c_str(), otherUser, otherUser), 0);
    expectFallback("another user's directory");
  }
}

// ---- Files of the build directory ------------------------------------------------

TEST(BuildDirectoryFile, CreatesAFreshPrivateFileAndReplacesOurOwn) {
  Umask umask(0);
  Scratch scratch;
  const pellux::BuildDirectory directory = openIn(makeDir(scratch / "d", 0700));
  const std::string path = scratch / "d/m.nim";
  directory.writeFile("m.nim", "first\n");
  EXPECT_EQ(contentOf(path), "first\n");
  EXPECT_EQ(modeOf(path), 0600u);
  ::chmod(path.c_str(), 0666);
  struct stat before {};
  ::stat(path.c_str(), &before);
  directory.writeFile("m.nim", "second\n");
  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(contentOf(path), "second\n");
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file, renamed into place
  EXPECT_EQ(namesIn(scratch / "d"), std::vector<std::string>{"m.nim"});
}

TEST(BuildDirectoryFile, GoesToTheDirectoryThatWasCheckedWhateverHappensToItsPath) {
  Scratch scratch;
  const pellux::BuildDirectory directory = openIn(makeDir(scratch / "d", 0700));
  // Another directory put where the checked one was.
  fs::rename(scratch / "d", scratch / "moved");
  makeDir(scratch / "d", 0777);
  directory.writeFile("m.nim", "text\n");
  directory.makePrivateDirectory("cache");
  EXPECT_EQ(contentOf(scratch / "moved/m.nim"), "text\n");
  EXPECT_TRUE(fs::is_directory(scratch / "moved/cache"));
  EXPECT_TRUE(fs::is_empty(scratch / "d"));
}

TEST(BuildDirectoryFile, NeverWritesThroughWhatOthersPlanted) {
  Scratch scratch;
  const pellux::BuildDirectory directory = openIn(makeDir(scratch / "d", 0700));
  const std::string path = scratch / "d/m.nim";
  const std::string victim = scratch / "victim";
  const std::string refusal = "cannot open: " + path;
  auto write = [&] { directory.writeFile("m.nim", "x"); };

  putFile(victim, "precious\n");
  fs::create_symlink(victim, path);
  EXPECT_EQ(failureOf(write), refusal);
  EXPECT_TRUE(fs::is_symlink(path));
  fs::remove(path);

  fs::create_hard_link(victim, path);
  EXPECT_EQ(failureOf(write), refusal);
  fs::remove(path);
  EXPECT_EQ(contentOf(victim), "precious\n");

  // A FIFO would make a writer wait for a reader for ever.
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  EXPECT_EQ(failureOf(write), refusal);
  fs::remove(path);

  makeDir(path, 0700);
  EXPECT_EQ(failureOf(write), refusal);
  fs::remove(path);

  if (isRoot()) {
    putFile(path, "planted\n");
    ASSERT_EQ(::chown(path.c_str(), otherUser, otherUser), 0);
    EXPECT_EQ(failureOf(write), refusal);
    EXPECT_EQ(contentOf(path), "planted\n");
    fs::remove(path);
  }
  EXPECT_TRUE(fs::is_empty(scratch / "d"));
}

TEST(BuildDirectoryFile, APrivateDirectoryIsClosedAndEmptiedOfWhatOthersCouldPlant) {
  Umask umask(0);
  Scratch scratch;
  const pellux::BuildDirectory directory = openIn(makeDir(scratch / "d", 0700));
  directory.makePrivateDirectory("cache");
  EXPECT_EQ(modeOf(scratch / "d/cache"), 0700u);
  putFile(scratch / "d/cache/kept.o", "ours\n");
  directory.makePrivateDirectory("cache");
  EXPECT_EQ(namesIn(scratch / "d/cache"), std::vector<std::string>{"kept.o"});
  // Open to others for a while: anything in it may be theirs.
  ::chmod((scratch / "d/cache").c_str(), 0777);
  putFile(scratch / "d/cache/planted.o", "theirs\n");
  directory.makePrivateDirectory("cache");
  EXPECT_EQ(modeOf(scratch / "d/cache"), 0700u);
  EXPECT_TRUE(fs::is_empty(scratch / "d/cache"));
  fs::remove(scratch / "d/cache");
  fs::create_directory_symlink(scratch.path(), scratch / "d/cache");
  EXPECT_EQ(failureOf([&] { directory.makePrivateDirectory("cache"); }), "cannot open: " + scratch / "d/cache");
}

TEST(BuildLock, ALockFileThatIsNotOursIsNamed) {
  Scratch scratch;
  const pellux::BuildDirectory directory = openIn(makeDir(scratch / "d", 0700));
  const pellux::BuildTarget target = pellux::planBuild(scratch / "d", "t", "_generated");
  ASSERT_EQ(::mkfifo((scratch / "d/t_generated.lock").c_str(), 0600), 0);
  EXPECT_EQ(failureOf([&] { pellux::BuildLock lock(directory, target); }),
            "cannot open: " + scratch / "d/t_generated.lock");
  fs::remove(scratch / "d/t_generated.lock");
  { pellux::BuildLock lock(directory, target); }
  EXPECT_EQ(modeOf(scratch / "d/t_generated.lock"), 0600u);
}

// ---- The build command -------------------------------------------------------------

TEST(BuildCommand, ShowsEveryOptionThatRuns) {
  Scratch scratch;
  const std::string odd = makeDir(scratch / "it's", 0700);
  const pellux::BuildDirectory directory = openIn(odd);
  const pellux::BuildTarget target = pellux::planBuild(odd, "m", "_generated");
  const std::string quoted = "'" + scratch.path() + "/it'\\''s/m_generated";
  // /tmp above is shared.
  EXPECT_EQ(pellux::buildCommand(directory, target, pellux::NimConfig::skipShared, ""),
            "nim c --skipParentCfg:on --nimcache:" + quoted + "_nimcache' -o:" + quoted + "' " + quoted + ".nim'");
  EXPECT_EQ(pellux::buildCommand(directory, target, pellux::NimConfig::skipAll, "-d:release --hints:off"),
            "nim c --skipParentCfg:on --skipProjCfg:on -d:release --hints:off --nimcache:" + quoted +
                "_nimcache' -o:" + quoted + "' " + quoted + ".nim'");
  if (!isRoot()) return;
  // Nothing above / that another user may write to.
  EXPECT_EQ(pellux::buildCommand(openIn("/"), target, pellux::NimConfig::skipShared, ""),
            "nim c --nimcache:/m_generated_nimcache -o:/m_generated /m_generated.nim");
}

}  // namespace
