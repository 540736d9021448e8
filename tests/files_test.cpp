// The files compile writes and the input every command reads, on real files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pellux/files.hpp"
#include "types/types.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pellux::test_support;

constexpr uid_t otherUser = 4242;

bool isRoot() { return ::geteuid() == 0; }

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

TEST(WriteFile, FollowsAndReplacesOnlyWhatTheKernelWouldLetItThere) {
  if (!isRoot()) GTEST_SKIP() << "needs files of another user";
  Scratch scratch;
  putFile(scratch / "precious", "precious\n");
  const std::string shared = makeDir(scratch / "shared", 01777);
  // Another user's link in a directory that others may write to.
  const std::string theirLink = shared + "/out.nim";
  fs::create_symlink(scratch / "precious", theirLink);
  ASSERT_EQ(::lchown(theirLink.c_str(), otherUser, otherUser), 0);
  EXPECT_EQ(failureOf([&] { writeText(theirLink, "x"); }), "cannot open: " + theirLink);
  EXPECT_EQ(contentOf(scratch / "precious"), "precious\n");
  // Another user's file there.
  const std::string theirFile = shared + "/file.nim";
  putFile(theirFile, "theirs\n");
  ASSERT_EQ(::chown(theirFile.c_str(), otherUser, otherUser), 0);
  EXPECT_EQ(failureOf([&] { writeText(theirFile, "x"); }), "cannot open: " + theirFile);
  EXPECT_EQ(contentOf(theirFile), "theirs\n");
  // The user's own link there is followed.
  const std::string ownLink = shared + "/own.nim";
  fs::create_symlink(scratch / "mine.nim", ownLink);
  writeText(ownLink, "mine\n");
  EXPECT_EQ(contentOf(scratch / "mine.nim"), "mine\n");
  // In a directory nobody else may write to, another user's file is
  // replaced, but the new file is the user's, without the old one's bits.
  const std::string given = scratch / "given.nim";
  putFile(given, "old\n");
  ASSERT_EQ(::chown(given.c_str(), otherUser, otherUser), 0);
  ASSERT_EQ(::chmod(given.c_str(), 0666), 0);
  Umask umask(022);
  writeText(given, "new\n");
  struct stat info {};
  ASSERT_EQ(::stat(given.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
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

TEST(ReadFile, ARegularFileIsJudgedByItsSizeBeforeItIsRead) {
  Scratch scratch;
  putFile(scratch / "f", "abcdef");
  auto refuseOverFive = [](std::uint64_t size) {
    if (size > 5) throw pellux::ReaderError("too large: " + std::to_string(size), 0);
  };
  EXPECT_EQ(failureOf([&] { pellux::readFile(scratch / "f", SIZE_MAX, refuseOverFive); }), "too large: 6");
  // A device has no size to judge: it is read up to the limit.
  EXPECT_EQ(pellux::readFile("/dev/zero", 8, refuseOverFive), std::string(8, '\0'));
}

TEST(ReadFile, StopsAtTheLimit) {
  EXPECT_EQ(pellux::readFile("/dev/zero", 100000), std::string(100000, '\0'));
  Scratch scratch;
  putFile(scratch / "f", "abcdef");
  EXPECT_EQ(pellux::readFile(scratch / "f", 3), "abc");
  EXPECT_EQ(pellux::readFile(scratch / "f"), "abcdef");
}

}  // namespace
