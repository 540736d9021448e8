// File input and output and the two standard streams, on plain file
// descriptors: nothing is buffered behind the program's back, so a line that
// has been "printed" has really been handed to the system.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pellux/pellux.hpp"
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

// Writes the two pieces, retrying after interruptions and partial writes.
// Returns false when the stream refuses bytes.
bool writeAll(int fd, std::string_view first, std::string_view second) {
  iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                     {const_cast<char*>(second.data()), second.size()}};
  iovec* next = pieces;
  int remaining = 2;
  while (remaining > 0) {
    if (next->iov_len == 0) {
      ++next;
      --remaining;
      continue;
    }
    const ssize_t written = ::writev(fd, next, remaining);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    auto left = static_cast<std::size_t>(written);
    while (remaining > 0 && left >= next->iov_len) {
      left -= next->iov_len;
      ++next;
      --remaining;
    }
    if (remaining > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
  return true;
}

void writeText(int fd, std::string_view text) {
  if (!writeAll(fd, text, {})) throw IOError("cannot write string to file", errno);
}

}  // namespace

std::string readFile(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) throwCannotOpen(path, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throwCannotOpen(path, errno);
  if (S_ISDIR(info.st_mode)) throwCannotOpen(path, EISDIR);

  // Regular files are read into a buffer of their size; pipes and devices
  // grow the buffer as bytes arrive.
  std::string text;
  std::size_t size = 0;
  text.resize(S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 64 * 1024);
  for (;;) {
    if (size == text.size()) text.resize(text.size() * 2);
    const ssize_t got = ::read(file.get(), text.data() + size, text.size() - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      throwReadFailed(errno);
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  text.resize(size);
  return text;
}

void writeFile(const std::string& path, std::string_view text) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) throwCannotOpen(path, errno);
  writeText(file.get(), text);
  if (!file.close()) throw IOError("cannot write string to file", errno);
}

void writeOwnFile(const std::string& path, std::string_view text) {
  // In a directory that others can write to, the name may have been
  // prepared by someone else: refuse links and files that are not ours, and
  // truncate only after checking.
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file.get() < 0) throwCannotOpen(path, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throwCannotOpen(path, errno);
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) throwCannotOpen(path, EPERM);
  if (::ftruncate(file.get(), 0) != 0) throwCannotOpen(path, errno);
  writeText(file.get(), text);
  if (!file.close()) throw IOError("cannot write string to file", errno);
}

void printLine(std::string_view text) {
  // A closed or full standard output must not change what the command does.
  (void)writeAll(STDOUT_FILENO, text, "\n");
}

void errorLine(std::string_view text) {
  if (!writeAll(STDERR_FILENO, text, "\n")) throw IOError("cannot write string to file", errno);
}

}  // namespace pellux
