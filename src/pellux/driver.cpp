// The command line, the three commands and the error report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "emitter/emitter.hpp"
#include "pellux/pellux.hpp"
#include "reader/reader.hpp"

namespace pellux {

namespace {

constexpr std::string_view usageLines[] = {
    "Pellux Compiler",
    "Usage:",
    "  pellux compile <file.clj> [output.nim]  Compile to Nim",
    "  pellux run <file.clj>                    Compile and run",
    "  pellux read <file.clj>                   Parse and print AST",
};

constexpr std::string_view missingInput = "Error: Missing input file";

void loadSource(const std::string& path, LoadedSource& source) {
  source.path = path;
  source.text = readFile(path);
  source.loaded = true;
}

// Emits the module for a source into `emitter`, or stops when the source
// holds no forms.
//
// Each top-level form is emitted as soon as it is read and its tree dropped,
// so memory holds one form at a time. Parsing still decides first: after an
// emitter error the rest of the text is read, and a reader error there is
// the one reported, exactly as if the whole text had been parsed before any
// emission.
void translate(const LoadedSource& source, ModuleEmitter& emitter) {
  CljArena arena;
  FormReader reader(source.text, arena);
  // Generated text is a little longer than its source; untouched reserved
  // memory costs nothing.
  emitter.reserve(std::min<std::size_t>(source.text.size() + source.text.size() / 2, std::size_t{1} << 30));
  std::optional<EmitterError> firstEmitterError;
  bool anyForm = false;
  while (!reader.atEnd()) {
    const CljVal form = reader.next();
    anyForm = true;
    const bool isLast = reader.atEnd();
    if (!firstEmitterError) {
      try {
        emitter.addForm(form, isLast);
      } catch (const EmitterError& error) {
        firstEmitterError = error;
      }
    }
    arena.clear();
  }
  if (!anyForm) throw CommandStop{"Error: No forms found in " + source.path};
  if (firstEmitterError) throw *firstEmitterError;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat infoA {}, infoB {};
  if (::stat(a.c_str(), &infoA) != 0 || ::stat(b.c_str(), &infoB) != 0) return false;
  return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

void compileTo(const std::string& input, const std::string& output, LoadedSource& source,
               void (*write)(const std::string&, std::span<const std::string_view>)) {
  loadSource(input, source);
  ModuleEmitter emitter;
  translate(source, emitter);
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

int dispatch(const std::vector<std::string>& args, LoadedSource& source) {
  if (args.empty()) {
    for (std::string_view line : usageLines) printLine(line);
    return 0;
  }
  const std::string& command = args[0];
  const bool known = command == "compile" || command == "run" || command == "read";
  if (!known) throw CommandStop{"Unknown command: " + command};
  if (args.size() < 2) throw CommandStop{std::string(missingInput)};
  const std::string& input = args[1];
  if (command == "compile") {
    compileFile(input, args.size() >= 3 ? args[2] : changeFileExt(input, "nim"), source);
  } else if (command == "run") {
    runFile(input, source);
  } else {
    readCommand(input, source);
  }
  return 0;
}

// ---- The error report ------------------------------------------------------

constexpr std::size_t windowRadius = 80;  // bytes shown on each side of the column in long lines

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

struct Style {
  bool colour;
  std::string_view on(std::string_view code) const { return colour ? code : ""; }
  std::string_view off() const { return colour ? "\x1b[0m" : ""; }
};

// The source line around the column, at most about 2 * windowRadius bytes,
// with a caret line under the column. Tabs are kept in the caret line so it
// lines up; control bytes are shown as '?'; UTF-8 sequences take one column.
void appendSourceExcerpt(std::string& out, std::string_view text, const SourcePosition& where,
                         std::size_t offset, const Style& style) {
  std::size_t begin = where.lineStart;
  std::size_t end = where.lineEnd;
  const bool cutLeft = offset > begin + windowRadius;
  const bool cutRight = end > offset + windowRadius;
  if (cutLeft) {
    begin = offset - windowRadius;
    while (begin < offset && isContinuationByte(text[begin])) ++begin;
  }
  if (cutRight) {
    end = offset + windowRadius;
    while (end > offset && isContinuationByte(text[end])) --end;
  }
  std::string caret;
  if (cutLeft) {
    out += "...";
    caret += "   ";
  }
  for (std::size_t i = begin; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool control = (byte < 0x20 && byte != '\t') || byte == 0x7F;
    out += control ? '?' : static_cast<char>(byte);
    if (i < offset && !isContinuationByte(text[i])) caret += byte == '\t' ? '\t' : ' ';
  }
  if (cutRight) out += "...";
  out += '\n';
  out += caret;
  out += style.on("\x1b[1;32m");
  out += '^';
  out += style.off();
  out += '\n';
}

}  // namespace

SourcePosition locateOffset(std::string_view text, std::uint64_t offset) {
  SourcePosition where;
  const std::size_t target = offset < text.size() ? static_cast<std::size_t>(offset) : text.size();
  for (std::size_t i = 0; i < target; ++i) {
    const char byte = text[i];
    if (byte == '\n' || (byte == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++where.line;
      where.lineStart = i + 1;
    }
  }
  where.column = target - where.lineStart + 1;
  where.lineEnd = where.lineStart;
  while (where.lineEnd < text.size() && text[where.lineEnd] != '\n' && text[where.lineEnd] != '\r') ++where.lineEnd;
  return where;
}

std::string formatErrorReport(const PelluxError& error, const LoadedSource& source, bool colour) {
  const Style style{colour};
  std::string out;
  const auto* ioError = dynamic_cast<const IOError*>(&error);
  // A message of the "errno: " form already carries the system's reason.
  const bool reasonToAdd = ioError && ioError->sysErrno() != 0 &&
                           std::string_view(error.what()).find(std::strerror(ioError->sysErrno())) == std::string_view::npos;
  if (reasonToAdd) {
    out += style.on("\x1b[1m");
    out += "pellux: ";
    out += style.off();
    out += style.on("\x1b[1;31m");
    out += "error: ";
    out += style.off();
    out += error.what();
    out += " (";
    out += std::strerror(ioError->sysErrno());
    out += ")\n";
  } else if (error.hasOffset() && source.loaded && error.offset() <= source.text.size()) {
    const SourcePosition where = locateOffset(source.text, error.offset());
    out += style.on("\x1b[1m");
    out += source.path;
    out += ':';
    out += std::to_string(where.line);
    out += ':';
    out += std::to_string(where.column);
    out += ": ";
    out += style.off();
    out += style.on("\x1b[1;31m");
    out += "error: ";
    out += style.off();
    out += error.what();
    out += '\n';
    appendSourceExcerpt(out, source.text, where, static_cast<std::size_t>(error.offset()), style);
  }
  out += "Error: unhandled exception: ";
  out += error.what();
  out += " [";
  out += error.kind();
  out += "]\n";
  return out;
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

int runMain(int argc, char** argv) {
  // A reader of our output that goes away must not end the command.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  LoadedSource source;
  try {
    return dispatch(args, source);
  } catch (const CommandStop& stop) {
    try {
      errorLine(stop.line);
    } catch (const IOError&) {
      // Standard error is gone; the status still says what happened.
    }
  } catch (const PelluxError& error) {
    const char* noColor = std::getenv("NO_COLOR");
    const bool colour = ::isatty(STDERR_FILENO) == 1 && (noColor == nullptr || *noColor == '\0');
    const std::string report = formatErrorReport(error, source, colour);
    try {
      // The report is several lines; drop the final line feed, errorLine adds it.
      errorLine(std::string_view(report).substr(0, report.size() - 1));
    } catch (const IOError&) {
    }
  } catch (const std::bad_alloc&) {
    // An input too large for memory ends like any other failure.
    try {
      errorLine("Error: out of memory");
    } catch (const IOError&) {
    }
  }
  return 1;
}

}  // namespace pellux
