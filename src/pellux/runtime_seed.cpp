#include "pellux/runtime_seed.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <optional>
#include <vector>

#include "pellux/access.hpp"
#include "pellux/descriptor.hpp"

namespace pellux {

namespace {

constexpr std::string_view originName = "origin";
constexpr std::array<std::string_view, 2> seededModules = {"@mpellux_runtime.nim.c", "@mpellux_keep.nim.c"};
constexpr std::string_view objectSuffix = ".o";
// Far above the runtime's object (a few MB); a larger file is no seed.
constexpr off_t mostSeedBytes = 256L << 20;

bool trusted(const struct stat& info, int fd) { return isOwnOrRoot(info.st_uid) && !writableByOthers(info, fd); }

// The whole of `name` in `directory` when it is a regular file nobody else
// can have written.
std::optional<std::string> readTrusted(int directory, std::string_view name) {
  const Descriptor file(::openat(directory, std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || !trusted(info, file.get()) ||
      info.st_size > mostSeedBytes) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(file.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

// The C as nim would write it in this cache: the comment at its head with
// the command that compiles it names the cache it was compiled in.
std::string withCachePath(std::string c, std::string_view origin, std::string_view cachePath) {
  const std::size_t command = c.find("/* Command for C compiler:");
  const std::size_t commentEnd = command == std::string::npos ? command : c.find("*/", command);
  if (origin.empty() || commentEnd == std::string::npos) return c;
  std::string head;
  std::size_t from = 0;
  for (std::size_t at = c.find(origin); at != std::string::npos && at < commentEnd; at = c.find(origin, from)) {
    head.append(c, from, at - from);
    head += cachePath;
    from = at + origin.size();
  }
  head.append(c, from, std::string::npos);
  return head;
}

}  // namespace

std::string runtimeSeedDirectory() {
  std::array<char, PATH_MAX> buffer{};
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return "";
  std::string binary(buffer.data(), static_cast<std::size_t>(length));
  const std::string directory = binary.substr(0, binary.rfind('/') + 1);
  for (const std::string& candidate : {directory + "runtime-seed", directory + "../lib/pellux/runtime-seed"}) {
    struct stat info {};
    if (::lstat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return candidate;
  }
  return "";
}

bool plantRuntimeSeed(const std::string& seedDirectory, const BuildDirectory& nimcache, std::string_view cachePath) {
  if (seedDirectory.empty()) return false;
  // A directory on the way that others may write to is no matter while
  // nobody else can replace what lies in it (a sticky /tmp).
  if (!surveyPath(seedDirectory).replaceable.empty()) return false;
  const Descriptor seed(::open(seedDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (seed.get() < 0 || ::fstat(seed.get(), &info) != 0 || !trusted(info, seed.get())) return false;

  const std::optional<std::string> origin = readTrusted(seed.get(), originName);
  if (!origin) return false;
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string_view module : seededModules) {
    std::optional<std::string> c = readTrusted(seed.get(), module);
    std::optional<std::string> object = readTrusted(seed.get(), std::string(module) + std::string(objectSuffix));
    if (!c || !object) return false;
    files.emplace_back(std::string(module), withCachePath(std::move(*c), *origin, cachePath));
    files.emplace_back(std::string(module) + std::string(objectSuffix), std::move(*object));
  }
  for (const auto& [name, bytes] : files) nimcache.writeFile(name, bytes);
  // nim takes an object for its C only when it is newer; written a moment
  // apart, both may carry the same time.
  struct timespec older[2] = {};
  ::clock_gettime(CLOCK_REALTIME, &older[0]);
  older[0].tv_sec -= 2;
  older[1] = older[0];
  for (const std::string_view module : seededModules) {
    ::utimensat(nimcache.fd(), std::string(module).c_str(), older, AT_SYMLINK_NOFOLLOW);
  }
  return true;
}

}  // namespace pellux
