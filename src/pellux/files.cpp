// File input and output and the two standard streams, on plain file
// descriptors: nothing is buffered behind the program's back, so a line that
// has been "printed" has really been handed to the system.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "pellux/files.hpp"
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
    const ssize_t written = ::writev(fd, vectors, count);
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

void writeFile(const std::string& path, std::span<const std::string_view> text) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) throwCannotOpen(path, errno);
  writeAndClose(file, text);
}

void writeOwnFile(const std::string& path, std::span<const std::string_view> text) {
  // In a directory that others can write to, the name may have been
  // prepared by someone else: refuse links and files that are not ours, and
  // truncate only after checking.
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file.get() < 0) throwCannotOpen(path, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throwCannotOpen(path, errno);
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) throwCannotOpen(path, EPERM);
  if (::ftruncate(file.get(), 0) != 0) throwCannotOpen(path, errno);
  writeAndClose(file, text);
}

void printLine(std::string_view text) {
  // A closed or full standard output must not change what the command does.
  (void)writeLine(STDOUT_FILENO, text);
}

void errorLine(std::string_view text) {
  if (!writeLine(STDERR_FILENO, text)) throw IOError("cannot write string to file", errno);
}

}  // namespace pellux
