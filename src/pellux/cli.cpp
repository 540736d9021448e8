// The command line: the usage text, the choice of command, and the one place
// where errors and stops end a command with their line on standard error.
#include "pellux/cli.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pellux/commands.hpp"
#include "pellux/files.hpp"
#include "pellux/paths.hpp"
#include "pellux/process.hpp"
#include "pellux/report.hpp"
#include "pellux/semantic_commands.hpp"
#include "pellux/stack.hpp"
#include "pellux/stop.hpp"
#include "types/printable.hpp"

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

int dispatch(const std::vector<std::string>& args, LoadedSource& source) {
  if (args.empty()) {
    for (std::string_view line : usageLines) printLine(line);
    return 0;
  }
  const std::string& command = args[0];
  const bool known =
      command == "compile" || command == "run" || command == "read" || command == "build" || command == "exec";
  if (!known) throw CommandStop{"Unknown command: " + printable(command)};
  // `exec --rebuild FILE` builds even when a kept executable would do.
  const bool rebuild = command == "exec" && args.size() >= 2 && args[1] == "--rebuild";
  const std::size_t inputAt = rebuild ? 2 : 1;
  if (args.size() <= inputAt) throw CommandStop{std::string(missingInput)};
  const std::string& input = args[inputAt];
  if (command == "compile") {
    compileFile(input, args.size() >= 3 ? args[2] : changeFileExt(input, "nim"), source);
  } else if (command == "run") {
    runFile(input, source);
  } else if (command == "build") {
    buildFile(input, args.size() >= 3 ? args[2] : changeFileExt(input, "nim"), source);
  } else if (command == "exec") {
    // What follows the file is the program's own.
    execFile(input, source, rebuild, std::span(args).subspan(inputAt + 1));
  } else {
    readCommand(input, source);
  }
  return 0;
}

// `ending` is set to the stop that ends the process by a signal, if any.
int runCommand(const std::vector<std::string>& args, CommandStop& ending) {
  LoadedSource source;
  try {
    return dispatch(args, source);
  } catch (const CommandStop& stop) {
    ending = stop;
    try {
      // An empty stop line: what failed has already said so.
      if (!stop.line.empty()) errorLine(stop.line);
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
    // An input too large for memory ends like any other failure, with a
    // line built without asking for more memory.
    try {
      errorLine("Error: unhandled exception: out of memory [OutOfMemDefect]");
    } catch (const IOError&) {
    }
  }
  return 1;
}

}  // namespace

int runMain(int argc, char** argv) {
  setUpSignals();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  CommandStop ending;
  const int status = runWithStack(commandStackBytes, [&args, &ending] {
    allowStopSignals();
    return runCommand(args, ending);
  });
  if (ending.signal != 0) endBySignal(ending.signal, ending.wholeGroup);
  return status;
}

}  // namespace pellux
