// The three commands: reading and printing the forms, compiling into a
// module file, and compiling, building and running through nim.
#include "pellux/commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <span>
#include <string_view>

#include "emitter/module.hpp"
#include "pellux/files.hpp"
#include "pellux/paths.hpp"
#include "pellux/stop.hpp"
#include "pellux/translate.hpp"
#include "reader/reader.hpp"

namespace pellux {

namespace {

void loadSource(const std::string& path, LoadedSource& source) {
  source.path = path;
  source.text = readFile(path);
  source.loaded = true;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat infoA {};
  struct stat infoB {};
  if (::stat(a.c_str(), &infoA) != 0 || ::stat(b.c_str(), &infoB) != 0) return false;
  return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

void compileTo(const std::string& input, const std::string& output, LoadedSource& source,
               void (*write)(const std::string&, std::span<const std::string_view>)) {
  loadSource(input, source);
  ModuleEmitter emitter;
  // Generated text is a little longer than its source; untouched reserved
  // memory costs nothing.
  emitter.reserve(std::min<std::size_t>(source.text.size() + source.text.size() / 2, std::size_t{1} << 30));
  translate(source.path, source.text, emitter);
  // Writing the module over its own source would destroy the program.
  if (sameFile(input, output)) {
    throw CommandStop{"Error: Refusing to overwrite the input file " + input + " with the generated module"};
  }
  const auto module = emitter.pieces();
  write(output, module);
  printLine("Generated: " + output);
}

// Before the executable starts: it must be a regular file of ours, and nobody
// else may be able to change it between now and its start.
void secureExecutable(const std::string& executable) {
  const int fd = ::open(executable.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  const bool ours = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                    ::fchmod(fd, info.st_mode & ~static_cast<mode_t>(S_IWGRP | S_IWOTH) & 07777) == 0;
  if (fd >= 0) ::close(fd);
  if (!ours) {
    throw CommandStop{"Error: Refusing to run " + executable + ": it is not a regular file owned by the current user"};
  }
}

// The executable as the first word of a command line: unquoted, a path such
// as a=b/x would be read by the shell as a variable assignment and run nothing.
std::string commandWord(const std::string& path) {
  const std::string quoted = shellQuote(path);
  if (quoted == path && path.find('=') != std::string::npos) return "'" + path + "'";
  return quoted;
}

// A module path that starts with "-" would reach nim as an option.
std::string argumentPath(const std::string& path) { return path.starts_with('-') ? "./" + path : path; }

}  // namespace

void readCommand(const std::string& input, LoadedSource& source) {
  loadSource(input, source);
  const ReadResult result = readAll(source.text);
  std::string line;
  for (const CljVal& form : result.forms) {
    line.clear();
    appendPrinted(line, form);
    printLine(line);
  }
}

void compileFile(const std::string& input, const std::string& output, LoadedSource& source) {
  compileTo(input, output, source, writeFile);
}

void runFile(const std::string& input, LoadedSource& source) {
  const std::string base = joinPath(getTempDir(), splitFile(input).name);
  const std::string module = base + "_generated.nim";
  const std::string executable = base + "_generated";
  compileTo(input, module, source, writeOwnFile);

  const std::string build = "nim c -o:" + shellQuote(executable) + " " + shellQuote(argumentPath(module));
  printLine("Compiling: " + build);
  if (execCmd(build) != 0) throw CommandStop{"Compilation failed"};

  secureExecutable(executable);
  printLine("Running: " + executable);
  if (execCmd(commandWord(executable)) != 0) throw CommandStop{"Execution failed"};
}

}  // namespace pellux
