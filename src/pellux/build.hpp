// Building a generated module with nim and running the program, safely in a
// temporary directory that other users may share. Every command that builds
// (`run`, `exec`) goes through these functions, so that they all choose the
// same private build directory, write their files the same way, serialise
// builds of one module name, check what nim made and run it the same way.
//
// How a command uses it, in this order (this is `run`; `exec` passes its own
// suffix and options and NimOutput::toStderr, and also writes its runtime
// module into target.directory with writeBuildFile, under the same lock):
//
//   const BuildTarget target = planBuild(getTempDir(), splitFile(input).name, "_generated");
//   // ... read and translate the input: nothing is created before this ...
//   prepareBuildDirectory(target);                 // makes pellux-UID/ when needed, or stops
//   BuildLock lock(target);                        // held until the executable is open
//   writeBuildFile(target.module, moduleText);
//   writeBuildFile(joinPath(target.directory, "pellux_runtime.nim"), runtimeText);  // exec only
//   printLine("Generated: " + target.module);
//   const std::string command = buildCommand(target, "");  // exec: "-d:release --mm:orc --hints:off"
//   printLine("Compiling: " + command);                    // exec: on standard error, if at all
//   const Executable program = buildExecutable(target, command, NimOutput::toStdout);
//   lock.release();
//   printLine("Running: " + target.executable);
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

namespace pellux {

// Where one module is built, and the paths derived from it.
struct BuildTarget {
  std::string tempDir;            // the temporary directory, as getTempDir gave it
  std::string directory;          // the build directory, ending in "/"
  bool privateDirectory = false;  // directory is pellux-UID/ inside tempDir
  bool sharedAncestor = false;    // a directory above it is writable by another user
  std::string moduleName;         // a valid nim module name: base name and suffix
  std::string module;             // directory + moduleName + ".nim"
  std::string executable;         // directory + moduleName
  std::string nimcache;           // directory + moduleName + "_nimcache", nim's private cache
};

// The module name for an input whose name part is `name`, followed by
// `suffix` (which must itself be letters, digits and single underscores,
// starting with "_"). When the result would not be a valid nim module name,
// every byte below 128 that is not an ASCII letter or digit becomes "_",
// runs of "_" become one, a "_" at the end goes, and a name that then starts
// with a digit or "_" (or is empty) gets an "m" in front: "hello-world"
// gives "hello_world", "01-intro" gives "m01_intro". Valid names are kept.
std::string moduleNameFor(std::string_view name, std::string_view suffix);

// Chooses the build directory for the temporary directory `tempDir` without
// creating anything. A temporary directory writable only by its owner, who
// is the current user or root, is used as it is; any other (such as /tmp)
// gets the private directory pellux-EUID/ inside it. Stops when a directory
// on the way can be replaced by another user, or when a path would hold a
// "$", which nim expands in its options.
BuildTarget planBuild(const std::string& tempDir, std::string_view name, std::string_view suffix);

// Creates the private directory (mode 0700) when the target has one, and
// stops unless it is a real directory of the current user that nobody else
// may enter.
void prepareBuildDirectory(const BuildTarget& target);

// Writes a file of the build directory anew: a fresh file of mode 0600 that
// is renamed over `path` once complete, so a concurrent reader (or writer of
// the same text) sees the old file or the new one, never a part. Refuses
// (IOError "cannot open: PATH") when something at `path` is not a regular
// file of the current user with one link: a symbolic link, a hard link, a
// FIFO or another user's file.
void writeBuildFile(const std::string& path, std::span<const std::string_view> text);
void writeBuildFile(const std::string& path, std::string_view text);

// Serialises the builds of one module name of one user in one build
// directory, from writing the module until the executable is open.
class BuildLock {
 public:
  explicit BuildLock(const BuildTarget& target);
  ~BuildLock();
  BuildLock(const BuildLock&) = delete;
  BuildLock& operator=(const BuildLock&) = delete;
  void release();

 private:
  int fd_ = -1;
};

// The build command line: "nim c", "--skipParentCfg:on" when a directory
// above the build directory is writable by another user (nim would read its
// configuration files), `options` when not empty, the private nim cache,
// "-o:" and the executable, and the module; paths quoted for the shell.
std::string buildCommand(const BuildTarget& target, std::string_view options);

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

// Removes the old executable, runs `command` through /bin/sh, and checks that
// nim left a new regular file of the current user at target.executable,
// which loses group and other write permission. Stops with "Compilation
// failed" (after a line saying what is wrong with the executable, when nim
// reported success).
Executable buildExecutable(const BuildTarget& target, const std::string& command, NimOutput output);

// Runs the program with no arguments and waits: its status as execCmd gives
// it.
int runExecutable(const Executable& program);

}  // namespace pellux
