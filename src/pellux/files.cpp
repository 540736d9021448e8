// File input and output and the two standard streams, on plain file
// descriptors: nothing is buffered behind the program's back, so a line that
// has been "printed" has really been handed to the system.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>
#include <span>

#include "pellux/build.hpp"
#include "pellux/files.hpp"
#include "types/buffer.hpp"
#include "types/types.hpp"

namespace pellux {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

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

// Every byte, then the close, which on some file systems is where a write
// fails.
void writeAndClose(FileDescriptor& file, std::span<const std::string_view> pieces) {
  if (!writeAll(file.get(), pieces) || !file.close()) throw IOError("cannot write string to file", errno);
}

// A name beside `target`, in the same directory, that no file has: a file
// created there can be renamed over the target.
std::string siblingName(const std::string& target, int attempt) {
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return directory + "." + name + ".pellux-" + std::to_string(::getpid()) + "-" +
         std::to_string(now.tv_nsec ^ (static_cast<long>(attempt) << 20));
}

// Writes the text into a new file beside `target` and renames it over the
// target once every byte is written, so that the target is at every moment
// either its old self or the whole new text, and a failed write leaves no
// partial file. The new file takes the old file's owner (where allowed) and
// permission bits, or `exactMode`, or else the process's default.
void replaceFile(const std::string& shownPath, const std::string& target, std::span<const std::string_view> text,
                 const struct stat* old, std::optional<mode_t> exactMode) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = siblingName(target, attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exactMode.value_or(0666));
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throwCannotOpen(shownPath, errno);
  FileDescriptor file(fd);
  bool ok = true;
  if (old != nullptr) {
    if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) (void)::fchown(fd, old->st_uid, old->st_gid);
    ok = ::fchmod(fd, old->st_mode & 07777) == 0;
  } else if (exactMode) {
    ok = ::fchmod(fd, *exactMode) == 0;
  }
  const int chmodErrno = errno;
  if (!ok) {
    ::unlink(temporary.c_str());
    throwCannotOpen(shownPath, chmodErrno);
  }
  if (!writeAll(fd, text) || !file.close()) {
    const int writeErrno = errno;
    ::unlink(temporary.c_str());
    throw IOError("cannot write string to file", writeErrno);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int renameErrno = errno;
    ::unlink(temporary.c_str());
    throwCannotOpen(shownPath, renameErrno);
  }
}

// Where writing to `path` lands: the end of its chain of symbolic links.
std::string followLinks(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    char link[PATH_MAX];
    const ssize_t size = ::readlink(target.c_str(), link, sizeof link);
    if (size < 0 || static_cast<std::size_t>(size) >= sizeof link)
      throwCannotOpen(path, size < 0 ? errno : ENAMETOOLONG);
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

}  // namespace

std::string readFile(const std::string& path, std::size_t maxBytes) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) throwCannotOpen(path, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throwCannotOpen(path, errno);
  if (S_ISDIR(info.st_mode)) throwCannotOpen(path, EISDIR);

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

void writeFile(const std::string& path, std::span<const std::string_view> text) {
  if (path.empty()) throwCannotOpen(path, ENOENT);
  const std::string target = followLinks(path);
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) throwCannotOpen(path, errno);
    replaceFile(path, target, text, nullptr, std::nullopt);
    return;
  }
  if (S_ISDIR(info.st_mode)) throwCannotOpen(path, EISDIR);
  if (S_ISREG(info.st_mode)) {
    replaceFile(path, target, text, &info, std::nullopt);
    return;
  }
  // A device or a FIFO (/dev/stdout, a pipe to another program) is not a
  // file that could be replaced: the text goes into it.
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (file.get() < 0) throwCannotOpen(path, errno);
  writeAndClose(file, text);
}

void writeBuildFile(const std::string& path, std::string_view text) { writeBuildFile(path, std::span(&text, 1)); }

void writeBuildFile(const std::string& path, std::span<const std::string_view> text) {
  // Whatever is at the path is replaced, never written through, and only
  // when it is a plain file of ours: anything else was put there by someone
  // (or something) that pellux should not overrule.
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1) throwCannotOpen(path, EPERM);
  } else if (errno != ENOENT) {
    throwCannotOpen(path, errno);
  }
  replaceFile(path, path, text, nullptr, mode_t{0600});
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

}  // namespace pellux
