// The checked build directory and every file operation in it (the contract
// is in build_directory.hpp).
#include "pellux/build_directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "pellux/access.hpp"
#include "pellux/files.hpp"
#include "pellux/paths.hpp"
#include "pellux/stop.hpp"
#include "types/printable.hpp"
#include "types/types.hpp"

namespace pellux {

namespace {

std::string withoutTrailingSlash(const std::string& directory) {
  return directory.size() > 1 && directory.back() == '/' ? directory.substr(0, directory.size() - 1) : directory;
}

[[noreturn]] void refuse(const std::string& directory, const std::string& why) {
  throw CommandStop{"Error: Refusing to build in " + printable(withoutTrailingSlash(directory)) + ": " + why};
}

// Six letters and digits that nobody can guess in advance.
std::string randomSuffix() {
  constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno != EINTR) break;
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string suffix;
  for (const unsigned char byte : bytes) suffix += alphabet[byte % alphabet.size()];
  return suffix;
}

// What is wrong with `name` in `parent` as the user's private directory,
// or "" when it is one (open at `fd` then). `created` says that pellux has
// just made it, so that only the umask can have opened it.
std::string openPrivate(int parent, const std::string& name, bool created, int& fd) {
  fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return "it is not a directory";
  struct stat info {};
  std::string wrong;
  if (::fstat(fd, &info) != 0) {
    wrong = "it cannot be looked at";
  } else if (info.st_uid != ::geteuid()) {
    wrong = "it belongs to user " + std::to_string(info.st_uid);
  } else if (created ? ::fchmod(fd, 0700) != 0 : (info.st_mode & 077) != 0) {
    wrong = "others may enter it";
  }
  if (!wrong.empty()) {
    ::close(fd);
    fd = -1;
  }
  return wrong;
}

// Makes `name` in `parent` as the user's private directory, or finds it
// already there: "" and `fd`, or what is wrong with what is there.
std::string makePrivate(int parent, const std::string& name, const std::string& shownModule, int& fd) {
  bool created = ::mkdirat(parent, name.c_str(), 0700) == 0;
  if (!created && errno != EEXIST) throw IOError("cannot open: " + shownModule, errno);
  return openPrivate(parent, name, created, fd);
}

// Removes every file of the directory open at `fd`; nim's cache holds
// nothing else.
void emptyDirectory(int fd, const std::string& shownPath) {
  const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* stream = listed < 0 ? nullptr : ::fdopendir(listed);
  if (stream == nullptr) {
    if (listed >= 0) ::close(listed);
    throw IOError("cannot open: " + shownPath, errno);
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(stream);
  for (const std::string& name : names) {
    if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) throw IOError("cannot open: " + shownPath, errno);
  }
}

// A fallback directory made by an earlier build, when one is there and is
// still the user's private directory: its descriptor, with its name in
// `found`, or -1. Nobody but the
// user (or root) can make a directory that belongs to the user, so it holds
// only what the user's builds put there, nim's cache and exec's compiled
// runtime among it, which a fresh directory would have to build again.
int earlierFallback(int parent, const std::string& privateName, std::string& found) {
  const int listed = ::fcntl(parent, F_DUPFD_CLOEXEC, 0);
  DIR* stream = listed < 0 ? nullptr : ::fdopendir(listed);
  if (stream == nullptr) {
    if (listed >= 0) ::close(listed);
    return -1;
  }
  const std::string prefix = privateName + "-";
  int fd = -1;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) continue;
    if (openPrivate(parent, name, false, fd).empty()) {
      ::closedir(stream);
      found = name;
      return fd;
    }
  }
  ::closedir(stream);
  return -1;
}

}  // namespace

BuildDirectory BuildDirectory::open(const std::string& tempDir, std::string_view moduleFile) {
  std::string base = joinPath(tempDir, "");
  if (base.starts_with('-')) base.insert(0, "./");
  const std::string baseDirectory = withoutTrailingSlash(base);
  const int baseFd = ::open(baseDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseFd < 0) throw IOError("cannot open: " + base + std::string(moduleFile), errno);
  BuildDirectory temporary(baseFd, base, false);
  struct stat info {};
  if (::fstat(baseFd, &info) != 0) throw IOError("cannot open: " + base + std::string(moduleFile), errno);
  // With an ACL the group bits are its mask, which bounds every entry but
  // the owner's and the others', so no ACL can let anyone else write here.
  // A default ACL hands its entries to every file made here, the
  // executable nim links included, whatever the umask: such a directory
  // gets a private one inside, whose mode closes it.
  const bool asItIs =
      isOwnOrRoot(info.st_uid) && (info.st_mode & 022) == 0 && !newFilesWritableByOthers(info, baseFd);
  const std::string privateName = "pellux-" + std::to_string(::geteuid());

  // The path from the root to the directory, now that it is known which
  // directory that is.
  const PathSurvey survey = surveyPath(baseDirectory);
  const std::string shownBuild = asItIs ? base : base + privateName;
  if (!survey.replaceable.empty()) refuse(shownBuild, "another user can replace " + printable(survey.replaceable));
  if (asItIs) {
    temporary.sharedAncestor_ = survey.sharedAncestor;
    return temporary;
  }
  // In a directory that others may write to, only the sticky bit keeps them
  // from renaming the private directory away and putting their own there;
  // and nothing keeps the directory's owner from it.
  const bool sticky = (info.st_mode & S_ISVTX) != 0;
  if (!isOwnOrRoot(info.st_uid) || (!sticky && writableByOthers(info, baseFd))) {
    refuse(shownBuild, "another user can replace " + printable(baseDirectory));
  }
  int fd = -1;
  const std::string wrong = makePrivate(baseFd, privateName, base + privateName + "/" + std::string(moduleFile), fd);
  std::string name = privateName;
  if (!wrong.empty()) {
    // Someone (perhaps another user) has the name: a directory of a name
    // nobody can know in advance serves as well, the one an earlier build
    // made when there is one.
    fd = earlierFallback(baseFd, privateName, name);
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      name = privateName + "-" + randomSuffix();
      if (::mkdirat(baseFd, name.c_str(), 0700) == 0) {
        if (!openPrivate(baseFd, name, true, fd).empty()) fd = -1;
      } else if (errno != EEXIST) {
        throw IOError("cannot open: " + base + name + "/" + std::string(moduleFile), errno);
      }
    }
    if (fd < 0) refuse(base + privateName, wrong);
    noteLine("pellux: note: " + printable(base + privateName) + " is not a private directory of yours (" + wrong +
             "), so the build is in " + printable(base + name) + " instead");
  }
  return BuildDirectory(fd, base + name + "/", true);
}

BuildDirectory::~BuildDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

BuildDirectory::BuildDirectory(BuildDirectory&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), sharedAncestor_(other.sharedAncestor_) {
  other.fd_ = -1;
}

void BuildDirectory::writeFile(std::string_view name, std::string_view text) const {
  writeFile(name, std::span(&text, 1));
}

void BuildDirectory::writeFile(std::string_view name, std::span<const std::string_view> text) const {
  const std::string entry(name);
  // Whatever is at the name is replaced, never written through, and only
  // when it is a plain file of ours: anything else was put there by someone
  // (or something) that pellux should not overrule.
  struct stat info {};
  if (::fstatat(fd_, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1) {
      throw IOError("cannot open: " + pathOf(name), EPERM);
    }
  } else if (errno != ENOENT) {
    throw IOError("cannot open: " + pathOf(name), errno);
  }
  PendingFile(fd_, entry, pathOf(name), text, mode_t{0600}).commit();
}

int BuildDirectory::openEntry(std::string_view name, int flags, mode_t mode) const {
  return ::openat(fd_, std::string(name).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool BuildDirectory::removeEntry(std::string_view name) const {
  return ::unlinkat(fd_, std::string(name).c_str(), 0) == 0 || errno == ENOENT;
}

void BuildDirectory::makePrivateDirectory(std::string_view name) const {
  const std::string entry(name);
  const bool created = ::mkdirat(fd_, entry.c_str(), 0700) == 0;
  if (!created && errno != EEXIST) throw IOError("cannot open: " + pathOf(name), errno);
  const int fd = ::openat(fd_, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Anything but a directory there (a link included) was not made by nim.
  if (fd < 0) throw IOError("cannot open: " + pathOf(name), errno == ENOTDIR || errno == ELOOP ? EPERM : errno);
  struct stat info {};
  const bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
  try {
    if (!ours) throw IOError("cannot open: " + pathOf(name), EPERM);
    if (!created && (info.st_mode & 077) != 0) emptyDirectory(fd, pathOf(name));
    if ((created || (info.st_mode & 077) != 0) && ::fchmod(fd, 0700) != 0) {
      throw IOError("cannot open: " + pathOf(name), errno);
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

BuildDirectory BuildDirectory::privateSubdirectory(std::string_view name) const {
  makePrivateDirectory(name);
  const int fd = openEntry(name, O_RDONLY | O_DIRECTORY);
  if (fd < 0) throw IOError("cannot open: " + pathOf(name), errno);
  struct stat info {};
  // Checked again on what is now open, which is what every later step uses.
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    ::close(fd);
    throw IOError("cannot open: " + pathOf(name), EPERM);
  }
  return BuildDirectory(fd, pathOf(name) + "/", sharedAncestor_);
}

}  // namespace pellux
