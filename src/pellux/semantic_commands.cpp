// The commands of the semantic translation: `build` writes the Nim module
// and the runtime module beside it; `exec` builds both in the temporary
// directory and runs the program, with nothing but the program's own output
// on standard output.
#include "pellux/semantic_commands.hpp"

#include <algorithm>
#include <memory>

#include "emitter/semantic/semantic.hpp"
#include "pellux/build.hpp"
#include "pellux/commands.hpp"
#include "pellux/files.hpp"
#include "pellux/paths.hpp"
#include "pellux/stop.hpp"
#include "pellux/translate.hpp"
#include "runtime/runtime_text.hpp"

namespace pellux {

namespace {

// The directory part of a path, with its final "/", or "" for none.
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The translation needs to know every top-level definition before the first
// form is emitted, so the text is read twice, one form at a time: for the
// survey first, then to emit. Reading again costs less than holding every
// form of a long program at once. A reader error is the same in either
// reading, and parsing decides first, so the survey's is the one raised.
std::unique_ptr<SemanticEmitter> semanticModule(const LoadedSource& source) {
  auto emitter = std::make_unique<SemanticEmitter>(source.path, source.text);
  forEachClojureForm(source.text, clojureReadOptionsFor(source.path),
                     [&](const CljVal& form, bool /*isLast*/) { emitter->survey(form); });
  // The module is about twice as long as its source; untouched reserved
  // memory costs nothing.
  emitter->reserve(std::min<std::size_t>(2 * source.text.size(), std::size_t{1} << 31));
  translateClojure(source.path, source.text, *emitter);
  return emitter;
}

}  // namespace

void buildFile(const std::string& input, const std::string& output, LoadedSource& source) {
  loadSource(input, source);
  const std::unique_ptr<SemanticEmitter> emitter = semanticModule(source);
  refuseToOverwriteInput(input, output);
  // The runtime is written beside the module, under its own fixed name.
  const std::string runtimePath = directoryOf(output) + "pellux_runtime.nim";
  if (output == runtimePath) {
    throw CommandStop{"Error: Refusing to write the module over the runtime module " + output};
  }
  writeFile(output, emitter->pieces());
  // The module imports the runtime, which goes beside it.
  const std::string_view runtime[] = {runtimeModuleText()};
  writeFile(runtimePath, runtime);
  printLine("Generated: " + output);
}

void execFile(const std::string& input, LoadedSource& source) {
  const BuildTarget target = planBuild(getTempDir(), splitFile(input).name, "_exec");
  loadSource(input, source);
  const std::unique_ptr<SemanticEmitter> emitter = semanticModule(source);
  prepareBuildDirectory(target);
  BuildLock lock(target);
  writeBuildFile(target.module, emitter->pieces());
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
