// What exec keeps between runs in the private build directory, so that it
// starts at once: every executable it built, named by a digest of all that
// went into it, so that an unchanged program starts without nim; and one nim
// cache that all its builds share, so that the runtime and nim's own library
// are compiled once and after that only a program's own module is.
//
//   BUILD/exec-cache/          mode 0700, like every directory below
//     pellux_program.lock      held by one build at a time: the nim cache is shared
//     pellux_program.nim       the module nim builds: the translation, after an import of the keeper
//     pellux_runtime.nim       the runtime module, as pellux carries it
//     pellux_keep.nim          the keeper module (keeperModuleText)
//     pellux_program_nimcache/ nim's cache
//     runtime.stamp            which nim built which runtime into nimcache/
//     programs/KEY             a kept executable, mode 0700
//     programs/KEY.sum         the SHA-256 of its bytes, mode 0600
//
// KEY is the SHA-256 of the module nim builds, the runtime, the keeper, nim's
// options and the version of nim that built the runtime. A kept executable
// runs only when both files are regular files of the current user with one
// link and those exact modes, and its bytes have the digest beside it;
// anything else is removed and built anew. After each build the executables
// that have gone unused longest are removed until the kept ones take no more
// than the limit (cacheLimitBytes).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pellux/build.hpp"
#include "pellux/build_directory.hpp"

namespace pellux {

struct ExecRequest {
  std::string input;                         // the program's source, never written over
  std::string tempDir;                       // the temporary directory, as getTempDir gave it
  std::span<const std::string_view> module;  // the translation, in pieces
  std::string_view runtime;                  // the runtime module's text
  bool rebuild = false;                      // build even when a kept executable fits
  std::uint64_t limitBytes = 0;              // what the kept executables may take together
  std::string seedDirectory;                 // the runtime compiled with pellux (runtime_seed.hpp), or ""
};

// The program's executable, open and checked: the kept one when it fits,
// else a new build, which is then kept. While the first build of a runtime
// runs for more than a second, and standard error is a terminal, the line
// "Building the runtime (once)…" goes there. A first build plants the seed
// of the request, when it is one to trust, into the nim cache before nim
// runs. Stops as buildExecutable does.
Executable execExecutable(const BuildDirectory& buildDirectory, const ExecRequest& request);

// The keeper module: a procedure, never called, that names every procedure
// the runtime exports and uses every type it exports as a program might
// (copied, captured by a closure). nim compiles only what a build uses, so
// without it the runtime's C would differ with each program's choice of
// functions, and every new program would compile the runtime again. The
// names are the runtime's identifiers that begin with "rt" or "Rt" and a
// capital letter; what nim does not find exported, or cannot use so, is
// left out.
std::string keeperModuleText(std::string_view runtime);

// The limit on the kept executables: PELLUX_EXEC_CACHE_MB megabytes (10^6
// bytes) when `setting` is a number of them, digits with at most one point
// among them ("2", "0.75"), else 500 MB.
std::uint64_t cacheLimitBytes(const char* setting);

}  // namespace pellux
