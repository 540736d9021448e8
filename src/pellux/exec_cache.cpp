// The executables exec keeps and the nim cache its builds share (the
// contract is in exec_cache.hpp). Every file below the build directory is
// reached through the handle of the directory that holds it, without
// following links, and checked on the descriptor that is then used.
#include "pellux/exec_cache.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pellux/build_directory.hpp"
#include "pellux/descriptor.hpp"
#include "pellux/commands.hpp"
#include "pellux/digest.hpp"
#include "pellux/process.hpp"
#include "pellux/runtime_seed.hpp"
#include "pellux/stop.hpp"
#include "types/types.hpp"

namespace pellux {

namespace {

constexpr std::string_view cacheName = "exec-cache";
constexpr std::string_view programsName = "programs";
constexpr std::string_view stampName = "runtime.stamp";
constexpr std::string_view mainModuleName = "pellux_program";
constexpr std::string_view runtimeFileName = "pellux_runtime.nim";
constexpr std::string_view keeperFileName = "pellux_keep.nim";
constexpr std::string_view sumSuffix = ".sum";
constexpr std::string_view nimOptions = "--mm:orc -d:release --hints:off";
// The program's own C stays at nim's -O3: at -O1 it compiles in half the
// time, but the programs it makes call functions up to a fifth slower.
constexpr std::string_view programPreamble = "import pellux_keep\n";
// Changes whenever what is built from the same texts changes.
constexpr std::string_view recipe = "pellux exec 1";
constexpr std::string_view runtimeNotice = "Building the runtime (once)\u2026";
constexpr long noticeMilliseconds = 1000;
constexpr std::uint64_t defaultLimitBytes = 500'000'000;

constexpr std::string_view keeperHeader = R"(# Written by pellux exec beside the runtime. pellux_keep_all names every
# procedure the runtime exports, so nim compiles all of the runtime for every
# program and its C is the same each time: compiled once, then reused. It is
# never called.
{.used.}
import std/macros
import pellux_runtime

macro pelluxKeepRefs(named: typed): untyped =
  result = newStmtList()
  var symbols: seq[NimNode]
  if named.kind in {nnkClosedSymChoice, nnkOpenSymChoice}:
    for symbol in named: symbols.add symbol
  else:
    symbols.add named
  for symbol in symbols:
    if symbol.kind == nnkSym and symbol.symKind == nskType:
      # A value copied, and captured by a closure: the type's hooks (copy,
      # destroy, trace), which nim makes only where a build needs them.
      result.add quote do:
        block:
          var keepA, keepB: `symbol`
          keepA = keepB
          let keepF = proc () = keepA = keepB
          keepF()
      continue
    if symbol.kind != nnkSym or symbol.symKind notin {nskProc, nskFunc}: continue
    let definition = symbol.getImpl
    if definition.kind notin {nnkProcDef, nnkFuncDef} or definition[2].kind != nnkEmpty: continue
    var inline = false
    for pragma in definition.pragma:
      if pragma.kind == nnkIdent and pragma.eqIdent("inline"): inline = true
    if not inline: result.add newTree(nnkDiscardStmt, newCall(ident"pointer", symbol))

proc pelluxKeepAll() {.exportc: "pellux_keep_all".} =
)";

struct Stamp {
  std::string nimVersion;
  std::string runtimeDigest;
};

// The file `name` in `directory`, open for reading, when it is a regular file
// of the current user with one link and exactly `mode`; else not valid.
Descriptor openOwnFile(int directory, const std::string& name, mode_t mode) {
  Descriptor file(::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return file;
  struct stat info {};
  const bool fits = ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                    info.st_nlink == 1 && (info.st_mode & 07777) == mode;
  return fits ? std::move(file) : Descriptor();
}

// Reads from `fd` from its start, handing each block to `take`; false on a
// read error.
template <typename Take>
bool readBlocks(int fd, Take take) {
  char block[1 << 16];
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, block, sizeof block, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    take(std::string_view(block, static_cast<std::size_t>(got)));
    offset += got;
  }
}

std::optional<std::string> readSmall(int fd, std::size_t maxBytes) {
  std::string text;
  const bool ok = readBlocks(fd, [&](std::string_view block) { text += block; });
  if (!ok || text.size() > maxBytes) return std::nullopt;
  return text;
}

std::optional<std::string> digestOfFile(int fd) {
  Sha256 hash;
  if (!readBlocks(fd, [&](std::string_view block) { hash.add(block); })) return std::nullopt;
  return hash.hexDigest();
}

std::optional<Stamp> readStamp(int cache) {
  const Descriptor file = openOwnFile(cache, std::string(stampName), 0600);
  if (!file.valid()) return std::nullopt;
  const std::optional<std::string> text = readSmall(file.get(), 4096);
  if (!text) return std::nullopt;
  // "nim VERSION\nruntime DIGEST\n"
  const std::size_t firstEnd = text->find('\n');
  if (!text->starts_with("nim ") || firstEnd == std::string::npos) return std::nullopt;
  const std::string_view second = std::string_view(*text).substr(firstEnd + 1);
  if (!second.starts_with("runtime ") || !second.ends_with('\n')) return std::nullopt;
  return Stamp{text->substr(4, firstEnd - 4), std::string(second.substr(8, second.size() - 9))};
}

// The version nim writes at the top of the C it generates:
// "/* Generated by Nim Compiler v1.6.10 */".
std::string nimVersionOf(const BuildDirectory& cache, const BuildTarget& target) {
  const Descriptor nimcache(cache.openEntry(target.nimcache(), O_RDONLY | O_DIRECTORY));
  const std::string generated = "@m" + target.moduleName + ".nim.c";
  const Descriptor file(nimcache.valid() ? ::openat(nimcache.get(), generated.c_str(),
                                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                                         : -1);
  char start[128] = {};
  const ssize_t got = file.valid() ? ::pread(file.get(), start, sizeof start, 0) : -1;
  const std::string_view head(start, got > 0 ? static_cast<std::size_t>(got) : 0);
  constexpr std::string_view marker = "Nim Compiler v";
  const std::size_t at = head.find(marker);
  if (at == std::string_view::npos) return "unknown";
  const std::size_t from = at + marker.size();
  const std::size_t end = head.find_first_of(" */\n", from);
  return std::string(head.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

// Each field with its length, so that no two different sets of texts feed
// the digest the same bytes.
void addField(Sha256& hash, std::string_view label, std::span<const std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  hash.add(std::string(label) + " " + std::to_string(size) + "\n");
  for (const std::string_view piece : pieces) hash.add(piece);
  hash.add("\n");
}

void addField(Sha256& hash, std::string_view label, std::string_view text) {
  addField(hash, label, std::span(&text, 1));
}

// What the runtime in the nim cache is built from.
std::string runtimeDigest(std::string_view runtime, std::string_view keeper) {
  Sha256 hash;
  addField(hash, "recipe", recipe);
  addField(hash, "options", nimOptions);
  addField(hash, "runtime", runtime);
  addField(hash, "keeper", keeper);
  return hash.hexDigest();
}

std::string entryKey(std::string_view nimVersion, std::string_view runtime, std::string_view keeper,
                     std::span<const std::string_view> module) {
  Sha256 hash;
  addField(hash, "recipe", recipe);
  addField(hash, "nim", nimVersion);
  addField(hash, "options", nimOptions);
  addField(hash, "runtime", runtime);
  addField(hash, "keeper", keeper);
  addField(hash, "module", module);
  return hash.hexDigest();
}

// The kept executable of `key`, when both of its files pass every check.
std::optional<Executable> keptExecutable(int programs, const std::string& key, const std::string& programsPath) {
  Descriptor executable = openOwnFile(programs, key, 0700);
  if (!executable.valid()) return std::nullopt;
  const Descriptor sum = openOwnFile(programs, key + std::string(sumSuffix), 0600);
  if (!sum.valid()) return std::nullopt;
  const std::optional<std::string> recorded = readSmall(sum.get(), 128);
  const std::optional<std::string> actual = digestOfFile(executable.get());
  if (!recorded || !actual || *recorded != *actual + "\n") return std::nullopt;
  // The time of last use, which decides what goes first when the cache is full.
  ::futimens(sum.get(), nullptr);
  return Executable(executable.release(), programsPath + key);
}

void discardEntry(int programs, const std::string& key) {
  ::unlinkat(programs, key.c_str(), 0);
  ::unlinkat(programs, (key + std::string(sumSuffix)).c_str(), 0);
}

// Keeps the executable just built (at cache/pellux_program) as programs/KEY.
void keepExecutable(const Executable& built, const BuildDirectory& cache, const BuildDirectory& programs,
                    const std::string& key) {
  const std::optional<std::string> digest = digestOfFile(built.fd());
  if (!digest || ::fchmod(built.fd(), 0700) != 0) throw IOError("cannot open: " + built.path(), errno);
  discardEntry(programs.fd(), key);
  const std::string from(mainModuleName);
  if (::renameat(cache.fd(), from.c_str(), programs.fd(), key.c_str()) != 0) {
    throw IOError("cannot open: " + programs.pathOf(key), errno);
  }
  programs.writeFile(key + std::string(sumSuffix), *digest + "\n");
}

struct KeptEntry {
  std::uint64_t bytes = 0;
  timespec lastUse{};
};

bool earlier(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes the entries unused longest until the rest take at most `limit`
// bytes; the entry just built stays whatever its size. Files whose write
// never finished (their names begin with ".") go too: the lock is held.
void removeOldest(int programs, const std::string& current, std::uint64_t limit) {
  const int listingFd = ::fcntl(programs, F_DUPFD_CLOEXEC, 0);
  DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
  if (listing == nullptr) {
    if (listingFd >= 0) ::close(listingFd);
    return;
  }
  std::map<std::string, KeptEntry> entries;
  while (const dirent* found = ::readdir(listing)) {
    const std::string name = found->d_name;
    if (name == "." || name == "..") continue;
    if (name.starts_with('.')) {
      ::unlinkat(programs, name.c_str(), 0);
      continue;
    }
    struct stat info {};
    if (::fstatat(programs, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string key = name.ends_with(sumSuffix) ? name.substr(0, name.size() - sumSuffix.size()) : name;
    KeptEntry& entry = entries[key];
    entry.bytes += static_cast<std::uint64_t>(info.st_size);
    if (earlier(entry.lastUse, info.st_mtim)) entry.lastUse = info.st_mtim;
  }
  ::closedir(listing);
  std::uint64_t total = 0;
  std::vector<std::pair<timespec, std::string>> byAge;
  for (const auto& [key, entry] : entries) {
    total += entry.bytes;
    if (key != current) byAge.emplace_back(entry.lastUse, key);
  }
  std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) {
    return earlier(a.first, b.first) || (!earlier(b.first, a.first) && a.second < b.second);
  });
  for (const auto& [lastUse, key] : byAge) {
    if (total <= limit) break;
    discardEntry(programs, key);
    total -= entries[key].bytes;
  }
}

bool isIdentifierByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The module nim builds is the program's own text after the preamble.
std::vector<std::string_view> programPieces(std::span<const std::string_view> module) {
  std::vector<std::string_view> pieces;
  pieces.reserve(module.size() + 1);
  pieces.push_back(programPreamble);
  pieces.insert(pieces.end(), module.begin(), module.end());
  return pieces;
}

Executable buildAndKeep(const ExecRequest& request, std::string_view keeper, std::span<const std::string_view> pieces,
                        const BuildDirectory& cache, const BuildDirectory& programs,
                        const std::optional<Stamp>& stamp) {
  const BuildTarget target{request.tempDir, std::string(mainModuleName)};
  cache.writeFile(target.moduleFile(), pieces);
  cache.writeFile(runtimeFileName, request.runtime);
  cache.writeFile(keeperFileName, keeper);

  const std::string runtime = runtimeDigest(request.runtime, keeper);
  const bool runtimeReady = !request.rebuild && stamp && stamp->runtimeDigest == runtime;
  if (!runtimeReady && !request.rebuild) {
    const std::string& path = cache.path();
    plantRuntimeSeed(request.seedDirectory, cache.privateSubdirectory(target.nimcache()),
                     std::string_view(path).substr(0, path.size() - 1));
  }
  const SlowNotice notice{noticeMilliseconds, runtimeNotice};
  const SlowNotice* shown = !runtimeReady && ::isatty(STDERR_FILENO) == 1 ? &notice : nullptr;
  // A forced build compiles nim's cache anew too, in case what is wrong is there.
  const std::string options = std::string(nimOptions) + (request.rebuild ? " --forceBuild:on" : "");
  const std::string command = buildCommand(cache, target, NimConfig::skipAll, options);
  const Executable built = buildExecutable(cache, target, command, NimOutput::toStderr, shown);

  const std::string nimVersion = nimVersionOf(cache, target);
  cache.writeFile(stampName, "nim " + nimVersion + "\nruntime " + runtime + "\n");
  const std::string key = entryKey(nimVersion, request.runtime, keeper, pieces);
  keepExecutable(built, cache, programs, key);
  removeOldest(programs.fd(), key, request.limitBytes);
  const int fd = ::fcntl(built.fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw IOError("cannot open: " + programs.pathOf(key), errno);
  return Executable(fd, programs.pathOf(key));
}

}  // namespace

std::string keeperModuleText(std::string_view runtime) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i + 2 < runtime.size(); ++i) {
    const bool starts = (runtime[i] == 'r' || runtime[i] == 'R') && runtime[i + 1] == 't' && runtime[i + 2] >= 'A' &&
                        runtime[i + 2] <= 'Z' && (i == 0 || !isIdentifierByte(runtime[i - 1]));
    if (!starts) continue;
    std::size_t end = i + 2;
    while (end < runtime.size() && isIdentifierByte(runtime[end])) ++end;
    names.insert(runtime.substr(i, end - i));
    i = end;
  }
  std::string text(keeperHeader);
  for (const std::string_view name : names) {
    const std::string n(name);
    text += "  when declared(" + n + "):\n    when compiles(pelluxKeepRefs(" + n + ")): pelluxKeepRefs(" + n + ")\n";
  }
  text += "  discard\n";
  return text;
}

std::uint64_t cacheLimitBytes(const char* setting) {
  if (setting == nullptr) return defaultLimitBytes;
  const std::string_view text(setting);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  const auto allDigits = [](std::string_view digits) {
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
      (point != std::string_view::npos && fraction.empty())) {
    return defaultLimitBytes;
  }
  constexpr std::uint64_t mostMegabytes = UINT64_MAX / 1'000'000 - 1;
  std::uint64_t megabytes = 0;
  for (const char c : whole) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (megabytes > (mostMegabytes - digit) / 10) return defaultLimitBytes;
    megabytes = megabytes * 10 + digit;
  }
  // Digits past the sixth after the point are below a byte.
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < 6; ++i)
    bytes = bytes * 10 + (i < fraction.size() ? static_cast<std::uint64_t>(fraction[i] - '0') : 0);
  return megabytes * 1'000'000 + bytes;
}

Executable execExecutable(const BuildDirectory& buildDirectory, const ExecRequest& request) {
  const std::string keeper = keeperModuleText(request.runtime);
  const std::vector<std::string_view> pieces = programPieces(request.module);
  const BuildDirectory cache = buildDirectory.privateSubdirectory(cacheName);
  const BuildDirectory programs = cache.privateSubdirectory(programsName);
  const BuildTarget target{request.tempDir, std::string(mainModuleName)};
  for (const std::string& file : {target.moduleFile(), std::string(runtimeFileName), std::string(keeperFileName)}) {
    refuseToOverwriteInput(request.input, cache.pathOf(file), "a module of exec's");
  }

  // The nim that built the runtime is known from the last build: asking nim
  // would cost a start of nim, which an unchanged program never pays.
  if (!request.rebuild) {
    if (const std::optional<Stamp> stamp = readStamp(cache.fd())) {
      const std::string key = entryKey(stamp->nimVersion, request.runtime, keeper, pieces);
      if (std::optional<Executable> kept = keptExecutable(programs.fd(), key, programs.path())) {
        return std::move(*kept);
      }
    }
  }
  // The nim cache is shared, so builds take turns; another exec may have
  // built the same program meanwhile. What fails a check now goes, and is
  // never run.
  const BuildLock lock(cache, target);
  const std::optional<Stamp> stamp = readStamp(cache.fd());
  if (stamp) {
    const std::string key = entryKey(stamp->nimVersion, request.runtime, keeper, pieces);
    if (!request.rebuild) {
      if (std::optional<Executable> kept = keptExecutable(programs.fd(), key, programs.path())) {
        return std::move(*kept);
      }
    }
    discardEntry(programs.fd(), key);
  }
  return buildAndKeep(request, keeper, pieces, cache, programs, stamp);
}

}  // namespace pellux
