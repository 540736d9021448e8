// Building a module with nim and running what it made: the lock around a
// build, the build command, the checks on the executable and its start (the
// contract is in build.hpp).
#include "pellux/build.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "pellux/paths.hpp"
#include "pellux/process.hpp"
#include "pellux/stop.hpp"
#include "types/types.hpp"

namespace pellux {

namespace {

// A module path that starts with "-" would reach nim as an option.
std::string argumentPath(const std::string& path) { return path.starts_with('-') ? "./" + path : path; }

bool notBefore(const timespec& time, const timespec& start) {
  return time.tv_sec > start.tv_sec || (time.tv_sec == start.tv_sec && time.tv_nsec >= start.tv_nsec);
}

[[noreturn]] void failBuild(const std::string& why) { throw CommandStop{"Error: " + why + "\nCompilation failed"}; }

}  // namespace

BuildLock::BuildLock(const BuildTarget& target) {
  const std::string path = target.directory + target.moduleName + ".lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Where the lock cannot be made, the module cannot be written either; the
  // failure is reported as the module's, as it would be without a lock.
  if (fd_ < 0) throw IOError("cannot open: " + target.module, errno);
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    release();
    throw IOError("cannot open: " + target.module, EPERM);
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int lockErrno = errno;
      release();
      throw IOError("cannot open: " + target.module, lockErrno);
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

std::string buildCommand(const BuildTarget& target, std::string_view options) {
  std::string command = "nim c";
  if (target.sharedAncestor) command += " --skipParentCfg:on";
  if (!options.empty()) {
    command += ' ';
    command += options;
  }
  command += " --nimcache:" + shellQuote(target.nimcache);
  command += " -o:" + shellQuote(target.executable);
  command += ' ';
  command += shellQuote(argumentPath(target.module));
  return command;
}

Executable buildExecutable(const BuildTarget& target, const std::string& command, NimOutput output) {
  const std::string& path = target.executable;
  // Without this, a build that makes nothing would leave the last one's
  // program to be run.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw CommandStop{"Error: Cannot remove the old executable " + path + " (" + std::strerror(errno) + ")"};
  }
  // File times come from the coarse clock, which may lag the fine one.
  timespec start{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
  const ChildOutput childOutput = output == NimOutput::toStderr ? ChildOutput::toStderr : ChildOutput::inherit;
  if (execCmd(command, childOutput) != 0) throw CommandStop{"Compilation failed"};

  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) failBuild("nim reported success but wrote no executable at " + path);
    failBuild(path + " is not a new regular file of the current user");
  }
  Executable program(fd, path);
  struct stat info {};
  const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                    info.st_nlink == 1 && notBefore(info.st_ctim, start);
  if (!ours) failBuild(path + " is not a new regular file of the current user");
  // Nobody else may change the program between this check and its end.
  if (::fchmod(fd, info.st_mode & 07777 & ~static_cast<mode_t>(S_IWGRP | S_IWOTH)) != 0) {
    failBuild("cannot make " + path + " unwritable for others");
  }
  return program;
}

int runExecutable(const Executable& program) { return execProgram(program.fd(), program.path()); }

}  // namespace pellux
