// Building a module with nim and running what it made: the lock around a
// build, the build command, the checks on the executable and its start (the
// contract is in build.hpp).
#include "pellux/build.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include "pellux/paths.hpp"
#include "pellux/process.hpp"
#include "pellux/stop.hpp"
#include "types/printable.hpp"
#include "types/types.hpp"

namespace pellux {

namespace {

bool notBefore(const timespec& time, const timespec& start) {
  return time.tv_sec > start.tv_sec || (time.tv_sec == start.tv_sec && time.tv_nsec >= start.tv_nsec);
}

[[noreturn]] void failBuild(const std::string& why) { throw CommandStop{"Error: " + why + "\nCompilation failed"}; }

bool isOurRegularFile(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_uid == ::geteuid(); }

std::string absolutePath(const std::string& path) {
  if (path.starts_with('/')) return path;
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) == nullptr ? path : std::string(cwd) + "/" + path;
}

}  // namespace

BuildLock::BuildLock(const BuildDirectory& directory, const BuildTarget& target) {
  const std::string name = target.lockFile();
  struct stat info {};
  const bool present = ::fstatat(directory.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (present && !isOurRegularFile(info)) throw IOError("cannot open: " + directory.pathOf(name), EPERM);
  // A FIFO made meanwhile opens at once without a reader, and is refused below.
  fd_ = directory.openEntry(name, O_RDWR | O_CREAT | O_NONBLOCK, 0600);
  if (fd_ < 0) {
    if (errno == ELOOP) throw IOError("cannot open: " + directory.pathOf(name), EPERM);
    throw IOError("cannot open: " + directory.pathOf(target.moduleFile()), errno);
  }
  if (::fstat(fd_, &info) != 0 || !isOurRegularFile(info)) {
    release();
    throw IOError("cannot open: " + directory.pathOf(name), EPERM);
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int lockErrno = errno;
      release();
      throw IOError("cannot open: " + directory.pathOf(name), lockErrno);
    }
  }
}

BuildLock::~BuildLock() { release(); }

void BuildLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Executable::~Executable() {
  if (fd_ >= 0) ::close(fd_);
}

std::string buildCommand(const BuildDirectory& directory, const BuildTarget& target, NimConfig config,
                         std::string_view options) {
  std::string command = "nim c";
  if (config == NimConfig::skipAll) {
    command += " --skipParentCfg:on --skipProjCfg:on";
  } else if (directory.sharedAncestor()) {
    command += " --skipParentCfg:on";
  }
  if (!options.empty()) {
    command += ' ';
    command += options;
  }
  command += " --nimcache:" + shellQuote(directory.pathOf(target.nimcache()));
  command += " -o:" + shellQuote(directory.pathOf(target.moduleName));
  command += ' ';
  command += shellQuote(directory.pathOf(target.moduleFile()));
  return command;
}

Executable buildExecutable(const BuildDirectory& directory, const BuildTarget& target, const std::string& command,
                           NimOutput output, const SlowNotice* notice) {
  const std::string& name = target.moduleName;
  const std::string path = directory.pathOf(name);
  // Without this, a build that makes nothing would leave the last one's
  // program to be run.
  if (!directory.removeEntry(name)) {
    throw CommandStop{"Error: Cannot remove the old executable " + printable(path) + " (" + std::strerror(errno) + ")"};
  }
  // nim would make its cache with the umask, where others could read the
  // program's text or plant objects that nim links in.
  directory.makePrivateDirectory(target.nimcache());
  // File times come from the coarse clock, which may lag the fine one.
  timespec start{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
  ChildSetup setup;
  setup.output = output == NimOutput::toStderr ? ChildOutput::toStderr : ChildOutput::inherit;
  // What nim and the C compiler create is the user's alone, and the C
  // compiler's own files go into the build directory: a TMPDIR of "-dash"
  // would reach the assembler as an option.
  setup.privateFiles = true;
  setup.tempDir = absolutePath(directory.path());
  setup.notice = notice;
  if (execCmd(command, setup) != 0) throw CommandStop{"Compilation failed"};

  const int fd = directory.openEntry(name, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) failBuild("nim reported success but wrote no executable at " + printable(path));
    failBuild(printable(path) + " is not a new regular file of the current user");
  }
  Executable program(fd, path);
  struct stat info {};
  const bool ours = ::fstat(fd, &info) == 0 && isOurRegularFile(info) && info.st_nlink == 1 &&
                    notBefore(info.st_ctim, start);
  if (!ours) failBuild(printable(path) + " is not a new regular file of the current user");
  // Nobody else may change the program between this check and its end.
  if (::fchmod(fd, info.st_mode & 07777 & ~static_cast<mode_t>(S_IWGRP | S_IWOTH)) != 0) {
    failBuild("cannot make " + printable(path) + " unwritable for others");
  }
  return program;
}

int runExecutable(const Executable& program, std::span<const std::string> args) {
  return execProgram(program.fd(), program.path(), args);
}

}  // namespace pellux
