// File input and output and the two standard streams, on plain file
// descriptors (the contract is in files.hpp).
#include "pellux/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <span>

#include "pellux/access.hpp"
#include "pellux/descriptor.hpp"
#include "types/buffer.hpp"
#include "types/types.hpp"

namespace pellux {

namespace {

[[noreturn]] void throwCannotOpen(const std::string& path, int sysErrno) {
  throw IOError("cannot open: " + path, sysErrno);
}

[[noreturn]] void throwReadFailed(int sysErrno) {
  throw IOError("errno: " + std::to_string(sysErrno) + " `" + std::strerror(sysErrno) + "`", sysErrno);
}

// Writes the pieces in order, retrying after interruptions and partial
// writes. Returns false when the stream refuses bytes.
bool writeAll(int fd, std::span<const std::string_view> pieces) {
  constexpr std::size_t batch = 16;
  iovec vectors[batch];
  std::size_t next = 0;  // first piece not yet handed over
  std::size_t skip = 0;  // bytes of that piece already written
  while (next < pieces.size()) {
    int count = 0;
    for (std::size_t i = next; i < pieces.size() && count < static_cast<int>(batch); ++i) {
      const std::string_view piece = i == next ? pieces[i].substr(skip) : pieces[i];
      if (piece.empty()) continue;
      vectors[count++] = {const_cast<char*>(piece.data()), piece.size()};
    }
    if (count == 0) return true;
    // One piece is the common case (a whole line, a whole module); write
    // costs the kernel less than writev.
    const ssize_t written =
        count == 1 ? ::write(fd, vectors[0].iov_base, vectors[0].iov_len) : ::writev(fd, vectors, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    auto left = static_cast<std::size_t>(written);
    while (next < pieces.size() && left >= pieces[next].size() - skip) {
      left -= pieces[next].size() - skip;
      skip = 0;
      ++next;
    }
    skip += left;
  }
  return true;
}

bool writeLine(int fd, std::string_view text) {
  const std::string_view pieces[] = {text, "\n"};
  return writeAll(fd, pieces);
}

// A name for a new file beside `name` that no file has yet, with luck.
std::string siblingName(const std::string& name, int attempt) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return "." + name + ".pellux-" + std::to_string(::getpid()) + "-" +
         std::to_string(now.tv_nsec ^ (static_cast<long>(attempt) << 20));
}

// A path split where the kernel would look its last component up.
struct PathPlace {
  std::string directory;  // "." for a path without "/"
  std::string name;
};

PathPlace placeOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Whether an entry of `owner` in the directory `holder` (with `holderInfo`)
// is one that the kernel's protection would keep another user from
// following or replacing there: in a directory that others may write to, an
// entry of someone other than the user or the directory's owner.
bool plantedByOthers(uid_t owner, const struct stat& holderInfo, const std::function<bool()>& holderShared) {
  if (owner == ::geteuid() || owner == holderInfo.st_uid) return false;
  return holderShared();
}

// Where writing to `path` lands: the end of its chain of symbolic links,
// each followed only where the kernel's protection would follow it.
std::string followPermittedLinks(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    const PathPlace place = placeOf(target);
    struct stat holderInfo {};
    if (::stat(place.directory.c_str(), &holderInfo) != 0) throwCannotOpen(path, errno);
    if (plantedByOthers(info.st_uid, holderInfo, [&] { return writableByOthers(holderInfo, place.directory); })) {
      throwCannotOpen(path, EPERM);
    }
    char link[PATH_MAX];
    const ssize_t size = ::readlink(target.c_str(), link, sizeof link);
    if (size < 0 || static_cast<std::size_t>(size) >= sizeof link) {
      throwCannotOpen(path, size < 0 ? errno : ENAMETOOLONG);
    }
    const std::string_view linked(link, static_cast<std::size_t>(size));
    const std::size_t slash = target.rfind('/');
    if (linked.starts_with('/') || slash == std::string::npos) {
      target = linked;
    } else {
      target = target.substr(0, slash + 1) + std::string(linked);
    }
  }
  throwCannotOpen(path, ELOOP);
}

int openDirectoryOf(const PathPlace& place, const std::string& shownPath) {
  const int directory = ::open(place.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) throwCannotOpen(shownPath, errno);
  return directory;
}

// Whether the file open at `fd` begins with `prefix`.
bool beginsWith(int fd, std::string_view prefix) {
  std::string start(prefix.size(), '\0');
  std::size_t got = 0;
  while (got < start.size()) {
    const ssize_t n = ::pread(fd, start.data() + got, start.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return start == prefix;
}

}  // namespace

std::string readFile(const std::string& path, std::size_t maxBytes, void (*refuseSize)(std::uint64_t)) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) throwCannotOpen(path, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throwCannotOpen(path, errno);
  if (S_ISDIR(info.st_mode)) throwCannotOpen(path, EISDIR);
  if (S_ISREG(info.st_mode) && refuseSize != nullptr) refuseSize(static_cast<std::uint64_t>(info.st_size));

  // A regular file's size is known; a pipe or a device (/dev/zero) is read
  // into a text that grows as bytes arrive, never past maxBytes. Bytes are
  // read straight into the text, whose room doubles with a large-page hint:
  // copying and page faults, not the reads, are what an input of gigabytes
  // costs.
  constexpr std::size_t chunk = std::size_t{1} << 20;
  std::string text;
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    reserveLarge(text, std::min(static_cast<std::size_t>(info.st_size) + 1, maxBytes));
  }
  while (text.size() < maxBytes) {
    const std::size_t size = text.size();
    // Read into the room there is, and make room only when it is full: the
    // text is zero-filled up to what is read into, so a small file must not
    // be given a large chunk (that cost a small command most of its time).
    if (size == text.capacity()) reserveLarge(text, std::min(std::max(2 * text.capacity(), chunk), maxBytes));
    const std::size_t wanted = std::min(text.capacity() - size, maxBytes - size);
    text.resize(size + wanted);
    const ssize_t got = ::read(file.get(), text.data() + size, wanted);
    text.resize(size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0) {
      if (errno == EINTR) continue;
      throwReadFailed(errno);
    }
    if (got == 0) break;
  }
  return text;
}

PendingFile::PendingFile(int directory, std::string name, std::string shownPath,
                         std::span<const std::string_view> text, std::optional<mode_t> mode)
    : name_(std::move(name)), shownPath_(std::move(shownPath)) {
  directory_ = ::fcntl(directory, F_DUPFD_CLOEXEC, 0);
  if (directory_ < 0) throwCannotOpen(shownPath_, errno);
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary_ = siblingName(name_, attempt);
    fd = ::openat(directory_, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  mode.value_or(0666));
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int openErrno = errno;
    ::close(directory_);
    throwCannotOpen(shownPath_, openErrno);
  }
  Descriptor file(fd);
  // A constructor that throws runs no destructor: the new file goes here.
  int failure = 0;
  bool writeFailed = false;
  // The umask may have taken bits that were asked for.
  if (mode && ::fchmod(fd, *mode) != 0) {
    failure = errno;
  } else if (!writeAll(fd, text) || !file.close()) {
    failure = errno;
    writeFailed = true;
  }
  if (failure == 0 && !writeFailed) return;
  ::unlinkat(directory_, temporary_.c_str(), 0);
  ::close(directory_);
  if (writeFailed) throw IOError("cannot write string to file", failure);
  throwCannotOpen(shownPath_, failure);
}

PendingFile::~PendingFile() {
  if (!temporary_.empty()) ::unlinkat(directory_, temporary_.c_str(), 0);
  if (directory_ >= 0) ::close(directory_);
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : directory_(other.directory_),
      name_(std::move(other.name_)),
      shownPath_(std::move(other.shownPath_)),
      temporary_(std::move(other.temporary_)) {
  other.directory_ = -1;
  other.temporary_.clear();
}

void PendingFile::commit() {
  if (::renameat(directory_, temporary_.c_str(), directory_, name_.c_str()) != 0) throwCannotOpen(shownPath_, errno);
  temporary_.clear();
}

void PreparedOutput::commit() {
  if (file_) {
    file_->commit();
    return;
  }
  // A device or a FIFO (/dev/stdout, a pipe to another program) is not a
  // file that could be replaced: the text goes into it.
  Descriptor file(::open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) throwCannotOpen(target_, errno);
  if (!writeAll(file.get(), text_) || !file.close()) throw IOError("cannot write string to file", errno);
}

PreparedOutput prepareOutput(const std::string& path, std::span<const std::string_view> text) {
  if (path.empty()) throwCannotOpen(path, ENOENT);
  const std::string target = followPermittedLinks(path);
  const PathPlace place = placeOf(target);
  const Descriptor directory(openDirectoryOf(place, path));
  struct stat directoryInfo {};
  if (::fstat(directory.get(), &directoryInfo) != 0) throwCannotOpen(path, errno);
  struct stat info {};
  if (::fstatat(directory.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) throwCannotOpen(path, errno);
    return {target, PendingFile(directory.get(), place.name, path, text, std::nullopt), text};
  }
  // A link here is one that appeared since the links were followed.
  if (S_ISLNK(info.st_mode)) throwCannotOpen(path, ELOOP);
  if (S_ISDIR(info.st_mode)) throwCannotOpen(path, EISDIR);
  if (plantedByOthers(info.st_uid, directoryInfo, [&] { return writableByOthers(directoryInfo, directory.get()); })) {
    throwCannotOpen(path, EPERM);
  }
  if (!S_ISREG(info.st_mode)) return {target, std::nullopt, text};
  // Another user's permission bits (a file open to everyone) are not
  // carried over to a file of the user's.
  std::optional<mode_t> mode;
  if (info.st_uid == ::geteuid()) mode = info.st_mode & 07777;
  return {target, PendingFile(directory.get(), place.name, path, text, mode), text};
}

void writeFile(const std::string& path, std::span<const std::string_view> text) {
  prepareOutput(path, text).commit();
}

PreparedOutput prepareOwnOutput(const std::string& path, std::span<const std::string_view> text,
                                std::string_view mustBegin) {
  const PathPlace place = placeOf(path);
  const Descriptor directory(openDirectoryOf(place, path));
  struct stat info {};
  if (::fstatat(directory.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) throwCannotOpen(path, errno);
    return {path, PendingFile(directory.get(), place.name, path, text, std::nullopt), text};
  }
  Descriptor old(::openat(directory.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  const bool ours = old.get() >= 0 && ::fstat(old.get(), &info) == 0 && S_ISREG(info.st_mode) &&
                    info.st_uid == ::geteuid();
  if (!ours) throwCannotOpen(path, EPERM);
  if (!beginsWith(old.get(), mustBegin)) throwCannotOpen(path, EEXIST);
  return {path, PendingFile(directory.get(), place.name, path, text, info.st_mode & 07777), text};
}

void printLine(std::string_view text) {
  // A closed or full standard output must not change what the command does.
  (void)writeLine(STDOUT_FILENO, text);
}

void printLineEnded(std::string_view line) {
  const std::string_view pieces[] = {line};
  (void)writeAll(STDOUT_FILENO, pieces);
}

void errorLine(std::string_view text) {
  if (!writeLine(STDERR_FILENO, text)) throw IOError("cannot write string to file", errno);
}

void noteLine(std::string_view text) { (void)writeLine(STDERR_FILENO, text); }

}  // namespace pellux
