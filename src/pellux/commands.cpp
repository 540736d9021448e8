// The three commands: reading and printing the forms, compiling into a
// module file, and compiling, building and running through nim.
#include "pellux/commands.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "emitter/reference/module.hpp"
#include "pellux/build.hpp"
#include "pellux/build_directory.hpp"
#include "pellux/files.hpp"
#include "pellux/paths.hpp"
#include "pellux/stop.hpp"
#include "pellux/translate.hpp"
#include "reader/reader.hpp"
#include "text/printer.hpp"
#include "types/buffer.hpp"
#include "types/printable.hpp"

namespace pellux {

namespace {

bool sameFile(const std::string& a, const std::string& b) {
  struct stat infoA {};
  struct stat infoB {};
  if (::stat(a.c_str(), &infoA) != 0 || ::stat(b.c_str(), &infoB) != 0) return false;
  return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

// Writes the module and gives the path it was written to.
using ModuleWriter = std::function<std::string(std::span<const std::string_view>)>;

void compileTo(const std::string& input, LoadedSource& source, const ModuleWriter& write) {
  loadSource(input, source);
  ReferenceEmitter module;
  // Generated text is longer than its source, several times as long for
  // many tiny forms, and regrowing copies it into fresh memory; untouched
  // reserved memory costs nothing.
  module.reserve(std::min<std::size_t>(5 * source.text.size(), std::size_t{1} << 30));
  translate(source.path, source.text, module);
  const std::string written = write(module.pieces());
  printLine("Generated: " + printable(written));
}

}  // namespace

void loadSource(const std::string& path, LoadedSource& source) {
  source.path = path;
  // The reader refuses texts of noOffset bytes and more; reading stops there,
  // so that an endless input (/dev/zero) meets that refusal, not the end of
  // memory.
  source.text = readFile(path, noOffset, refuseOversizedSize);
  source.loaded = true;
  // Before any command makes room for what the text will give.
  refuseOversizedText(source.text);
}

void refuseToOverwriteInput(const std::string& input, const std::string& output, std::string_view what) {
  // Writing over its own source would destroy the program.
  if (sameFile(input, output)) {
    throw CommandStop{"Error: Refusing to overwrite the input file " + printable(input) + " with " + std::string(what)};
  }
}

void readCommand(const std::string& input, LoadedSource& source) {
  loadSource(input, source);
  // Every form is read before any line goes out, so a reader error leaves
  // standard output untouched. The lines collect meanwhile in one buffer,
  // and each form's tree is dropped once printed there: memory holds the
  // source, the printed text (about as long) and one form.
  TextBuffer lines;
  // Reserved room that is never written costs nothing.
  lines.reserve(source.text.size() + source.text.size() / 4 + 64);
  std::vector<std::size_t> lineEnds;
  forEachForm(source.text, [&](const CljVal& form, bool /*isLast*/) {
    appendPrinted(lines, form);
    lines.put('\n');
    lineEnds.push_back(lines.size());
  });
  const std::string_view text = lines.view();
  std::size_t lineStart = 0;
  for (const std::size_t lineEnd : lineEnds) {
    printLineEnded(text.substr(lineStart, lineEnd - lineStart));
    lineStart = lineEnd;
  }
}

void compileFile(const std::string& input, const std::string& output, LoadedSource& source) {
  compileTo(input, source, [&](std::span<const std::string_view> text) {
    refuseToOverwriteInput(input, output);
    writeFile(output, text);
    return output;
  });
}

void runFile(const std::string& input, LoadedSource& source) {
  const BuildTarget target = planBuild(getTempDir(), splitFile(input).name, "_generated");
  // Which directory that is, and whether it may be used, is decided when
  // the module is about to be written, and holds from then on.
  std::optional<BuildDirectory> directory;
  std::optional<BuildLock> lock;
  compileTo(input, source, [&](std::span<const std::string_view> text) {
    directory.emplace(BuildDirectory::open(target.tempDir, target.moduleFile()));
    const std::string module = directory->pathOf(target.moduleFile());
    refuseToOverwriteInput(input, module);
    lock.emplace(*directory, target);
    directory->writeFile(target.moduleFile(), text);
    return module;
  });
  const std::string command = buildCommand(*directory, target, NimConfig::skipShared, "");
  printLine("Compiling: " + printable(command));
  const Executable program = buildExecutable(*directory, target, command, NimOutput::toStdout);
  lock.reset();
  printLine("Running: " + printable(program.path()));
  if (runExecutable(program) != 0) throw CommandStop{"Execution failed"};
}

}  // namespace pellux
