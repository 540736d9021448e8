// The floor a command's time is measured against: the bare input and output
// that the command cannot avoid, done the way pellux must do them.
//
//   floor read INPUT EXPECTED LINES  reads INPUT whole, then writes EXPECTED
//                                    (what `pellux read INPUT` prints) to
//                                    standard output, one write per line, as
//                                    pellux flushes each line; LINES holds
//                                    the line lengths (bench/lines.cpp)
//   floor compile INPUT EXPECTED OUT reads INPUT whole, then writes EXPECTED
//                                    (the module `pellux compile` writes) into
//                                    OUT, created or truncated, in one write
//
// The expected text is read into fresh memory first, which stands for the
// cost of producing it there; nothing else is done.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool readWhole(const char* path, std::string& text) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info{};
  if (fstat(fd, &info) != 0) return false;
  text.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t size = 0;
  for (;;) {
    if (size == text.size()) text.resize(text.size() * 2);
    const ssize_t got = read(fd, text.data() + size, text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  text.resize(size);
  return close(fd) == 0;
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

int usage() {
  std::fputs("usage: floor read INPUT EXPECTED LINES\n       floor compile INPUT EXPECTED OUT\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string_view command = argv[1];
  const bool isRead = command == "read" && argc == 5;
  const bool isCompile = command == "compile" && argc == 5;
  if (!isRead && !isCompile) return usage();

  std::string input;
  std::string expected;
  if (!readWhole(argv[2], input) || !readWhole(argv[3], expected)) {
    std::perror("floor");
    return 1;
  }
  if (isRead) {
    std::string lines;
    if (!readWhole(argv[4], lines)) {
      std::perror("floor");
      return 1;
    }
    std::string_view rest = expected;
    for (std::size_t at = 0; at + sizeof(std::uint64_t) <= lines.size(); at += sizeof(std::uint64_t)) {
      std::uint64_t length = 0;
      std::memcpy(&length, lines.data() + at, sizeof length);
      if (length > rest.size() || !writeAll(STDOUT_FILENO, rest.substr(0, length))) {
        std::fputs("floor: the line lengths do not fit the expected text\n", stderr);
        return 1;
      }
      rest.remove_prefix(length);
    }
    return 0;
  }
  const int fd = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || !writeAll(fd, expected) || close(fd) != 0) {
    std::perror("floor");
    return 1;
  }
  return 0;
}
