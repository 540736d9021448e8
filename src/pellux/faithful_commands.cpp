// The commands of the faithful translation: `build` writes the Nim module
// and the runtime module beside it; `exec` builds both in the temporary
// directory and runs the program, with nothing but the program's own output
// on standard output.
#include "pellux/faithful_commands.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "emitter/faithful/faithful.hpp"
#include "pellux/build.hpp"
#include "pellux/files.hpp"
#include "pellux/paths.hpp"
#include "pellux/stop.hpp"
#include "reader/reader.hpp"
#include "runtime/runtime_text.hpp"

namespace pellux {

namespace {

// The translation needs to know every top-level definition before the first
// form is emitted, so it reads the text twice, keeping one form at a time:
// the first pass surveys the definitions and finds any reader error (the
// one reported wherever it is, as in the shared pipeline), the second emits.
// Reading is cheap next to holding every form of a long program at once.
void translateFaithfully(const LoadedSource& source, FaithfulEmitter& emitter) {
  bool anyForm = false;
  {
    // An arena of its own per pass: a cleared arena keeps its last block,
    // which for one large form is as large as the form.
    CljArena arena;
    for (FormReader reader(source.text, arena); !reader.atEnd(); arena.clear()) {
      emitter.survey(reader.next());
      anyForm = true;
    }
  }
  if (!anyForm) throw CommandStop{"Error: No forms found in " + source.path};
  // The module is about twice as long as its source; untouched reserved
  // memory costs nothing.
  emitter.reserve(std::min<std::size_t>(2 * source.text.size(), std::size_t{1} << 31));
  CljArena arena;
  for (FormReader reader(source.text, arena); !reader.atEnd(); arena.clear()) emitter.addForm(reader.next());
}

void loadInto(const std::string& path, LoadedSource& source) {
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

// The directory part of a path, with its final "/", or "" for none.
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void writeText(void (*write)(const std::string&, std::span<const std::string_view>), const std::string& path,
               std::string_view text) {
  const std::string_view pieces[] = {text};
  write(path, std::span<const std::string_view>(pieces));
}

}  // namespace

void buildFile(const std::string& input, const std::string& output, LoadedSource& source) {
  loadInto(input, source);
  FaithfulEmitter emitter(source.path, source.text);
  translateFaithfully(source, emitter);
  // Writing the module over its own source would destroy the program.
  if (sameFile(input, output)) {
    throw CommandStop{"Error: Refusing to overwrite the input file " + input + " with the generated module"};
  }
  const std::string runtimePath = directoryOf(output) + "pellux_runtime.nim";
  // The runtime is written beside the module, under its own fixed name.
  if (output.substr(directoryOf(output).size()) == "pellux_runtime.nim") {
    throw CommandStop{"Error: Refusing to write the module over the runtime module " + output};
  }
  writeFile(output, emitter.pieces());
  // The module imports the runtime, which goes beside it.
  writeText(writeFile, runtimePath, runtimeModuleText());
  printLine("Generated: " + output);
}

void execFile(const std::string& input, LoadedSource& source) {
  const BuildTarget target = planBuild(getTempDir(), splitFile(input).name, "_exec");
  loadInto(input, source);
  FaithfulEmitter emitter(source.path, source.text);
  translateFaithfully(source, emitter);
  prepareBuildDirectory(target);
  BuildLock lock(target);
  writeBuildFile(target.module, emitter.pieces());
  // The runtime is a module of its own, so nim's cache keeps its compiled C
  // from one exec to the next.
  writeBuildFile(joinPath(target.directory, "pellux_runtime.nim"), runtimeModuleText());
  const std::string command = buildCommand(target, "--mm:orc -d:release --hints:off");
  const Executable program = buildExecutable(target, command, NimOutput::toStderr);
  lock.release();
  const int status = runExecutable(program);
  // Status 1 is the program's own located error report, which says it all.
  if (status == 1) throw CommandStop{""};
  if (status != 0) throw CommandStop{"Execution failed"};
}

}  // namespace pellux
