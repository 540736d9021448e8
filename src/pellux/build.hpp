// Building a generated module with nim and running the program, safely in a
// temporary directory that other users may share. Every command that builds
// (`run`, `exec`) goes through these functions, so that they all choose the
// same private build directory, write their files the same way, serialise
// builds of one module name, check what nim made and run it the same way.
//
// How a command uses it, in this order (this is `run`; `exec` passes its own
// suffix, NimConfig::skipAll, its options and NimOutput::toStderr, and also
// writes its runtime module into the directory, under the same lock):
//
//   const BuildTarget target = planBuild(getTempDir(), splitFile(input).name, "_generated");
//   // ... read and translate the input: nothing is created before this ...
//   const BuildDirectory directory = BuildDirectory::open(target.tempDir, target.moduleFile());
//   BuildLock lock(directory, target);             // held until the executable is open
//   directory.writeFile(target.moduleFile(), moduleText);
//   printLine("Generated: " + directory.pathOf(target.moduleFile()));
//   const std::string command = buildCommand(directory, target, NimConfig::skipShared, "");
//   printLine("Compiling: " + command);
//   const Executable program = buildExecutable(directory, target, command, NimOutput::toStdout);
//   lock.release();
//   printLine("Running: " + program.path());
//   if (runExecutable(program) != 0) throw CommandStop{"Execution failed"};
//
// Every stop is a CommandStop (one or more lines for standard error, status
// 1) and every file failure an IOError, as elsewhere in the driver. A
// SIGINT, SIGTERM or SIGHUP that arrives while nim or the program runs ends
// that child's whole process group and then the command, with the stop line
// "Error: Interrupted by SIGINT" (or the signal's own name).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "pellux/build_directory.hpp"
#include "pellux/process.hpp"

namespace pellux {

// What a build is called, chosen before the input is read: the temporary
// directory it goes into and the names of its files there.
struct BuildTarget {
  std::string tempDir;     // the temporary directory, as getTempDir gave it
  std::string moduleName;  // a valid nim module name: base name and suffix; also the executable's
  std::string moduleFile() const { return moduleName + ".nim"; }
  std::string lockFile() const { return moduleName + ".lock"; }
  std::string nimcache() const { return moduleName + "_nimcache"; }  // nim's private cache
};

// The module name for an input whose name part is `name`, followed by
// `suffix` (which must itself be letters, digits and single underscores,
// starting with "_"). When the result would not be a valid nim module name,
// every byte below 128 that is not an ASCII letter or digit becomes "_",
// runs of "_" become one, a "_" at the end goes, and a name that then starts
// with a digit or "_" (or is empty) gets an "m" in front: "hello-world"
// gives "hello_world", "01-intro" gives "m01_intro". Valid names are kept.
std::string moduleNameFor(std::string_view name, std::string_view suffix);

// Names the build without touching the file system; stops when the
// directory's path holds a "$", which nim expands in its options.
BuildTarget planBuild(const std::string& tempDir, std::string_view name, std::string_view suffix);

// Serialises the builds of one module name of one user in one build
// directory, from writing the module until the executable is open. A lock
// file that is not a regular file of the user's own is refused under its
// own name; a directory that takes no lock file is reported as the
// module's, which could not be written there either.
class BuildLock {
 public:
  BuildLock(const BuildDirectory& directory, const BuildTarget& target);
  ~BuildLock();
  BuildLock(const BuildLock&) = delete;
  BuildLock& operator=(const BuildLock&) = delete;
  void release();

 private:
  int fd_ = -1;
};

// Which of nim's configuration files around the module are skipped: those
// of the directories above it when another user may write to one of them
// (run, whose command is documented that way), or always those above it
// and the module's own directory's (exec: the build directory is pellux's,
// and nothing there or above it is ever wanted).
enum class NimConfig { skipShared, skipAll };

// The build command line: "nim c", the options that skip configuration
// files, `options` when not empty, the private nim cache, "-o:" and the
// executable, and the module; paths quoted for the shell.
std::string buildCommand(const BuildDirectory& directory, const BuildTarget& target, NimConfig config,
                         std::string_view options);

// Where nim's own output goes: where pellux's goes (run), or to standard
// error, so that standard output carries only the program's output (exec).
enum class NimOutput { toStdout, toStderr };

// A built executable, held open: what runs is the file that was checked,
// even if the path is replaced after the lock is released.
class Executable {
 public:
  Executable(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~Executable();
  Executable(Executable&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
  Executable(const Executable&) = delete;
  Executable& operator=(const Executable&) = delete;
  Executable& operator=(Executable&&) = delete;
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// Removes the old executable, makes nim's private cache, runs `command`
// through /bin/sh (with a umask that keeps what nim creates to the user),
// and checks through the directory's handle that nim left a new regular
// file of the current user there, which loses group and other write
// permission. Stops with "Compilation failed" (after a line saying what is
// wrong with the executable, when nim reported success). A notice, when
// given, goes to standard error if nim is still running after its delay.
Executable buildExecutable(const BuildDirectory& directory, const BuildTarget& target, const std::string& command,
                           NimOutput output, const SlowNotice* notice = nullptr);

// Runs the program with `args` and waits: its status as execCmd gives it.
int runExecutable(const Executable& program, std::span<const std::string> args = {});

}  // namespace pellux
