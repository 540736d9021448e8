// The commands of the semantic translation: `build` writes the Nim module
// and the runtime module beside it; `exec` builds both in the temporary
// directory and runs the program, with nothing but the program's own output
// on standard output.
#include "pellux/semantic_commands.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "emitter/semantic/semantic.hpp"
#include "pellux/build.hpp"
#include "pellux/build_directory.hpp"
#include "pellux/commands.hpp"
#include "pellux/exec_cache.hpp"
#include "pellux/runtime_seed.hpp"
#include "pellux/files.hpp"
#include "pellux/paths.hpp"
#include "pellux/stop.hpp"
#include "pellux/translate.hpp"
#include "runtime/runtime_text.hpp"
#include "types/printable.hpp"

namespace pellux {

namespace {

// The runtime's own fixed name, beside the module that imports it.
constexpr std::string_view runtimeFile = "pellux_runtime.nim";

// The directory part of a path, with its final "/", or "" for none.
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string_view nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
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
  refuseToOverwriteInput(input, output, "the generated module");
  // Both files are written in full first and put in place only then, so
  // that a failure leaves the old pair as it was.
  const std::vector<std::string_view> modulePieces = emitter->pieces();
  PreparedOutput module = prepareOutput(output, modulePieces);
  // The runtime goes beside the module, where the links of the output path
  // lead, and under its own fixed name.
  const std::string runtimePath = directoryOf(module.target()) + std::string(runtimeFile);
  if (nameOf(module.target()) == runtimeFile) {
    throw CommandStop{"Error: Refusing to write the module over the runtime module " + printable(output)};
  }
  refuseToOverwriteInput(input, runtimePath, "the runtime module");
  const std::string_view runtimeText[] = {runtimeModuleText()};
  PreparedOutput runtime = prepareOwnOutput(runtimePath, runtimeText, runtimeSignature());
  runtime.commit();
  module.commit();
  printLine("Generated: " + printable(output));
}

void execFile(const std::string& input, LoadedSource& source, bool rebuild, std::span<const std::string> programArgs) {
  const BuildTarget target = planBuild(getTempDir(), splitFile(input).name, "_exec");
  loadSource(input, source);
  const std::unique_ptr<SemanticEmitter> emitter = semanticModule(source);
  const BuildDirectory directory = BuildDirectory::open(target.tempDir, target.moduleFile());
  const std::vector<std::string_view> module = emitter->pieces();
  const ExecRequest request{input, target.tempDir, module, runtimeModuleText(), rebuild,
                            cacheLimitBytes(std::getenv("PELLUX_EXEC_CACHE_MB")), runtimeSeedDirectory()};
  const Executable program = execExecutable(directory, request);
  const int status = runExecutable(program, programArgs);
  // Status 1 is the program's own located error report, which says it all.
  if (status == 1) throw CommandStop{""};
  if (status != 0) throw CommandStop{"Execution failed"};
}

}  // namespace pellux
