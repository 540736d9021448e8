// The directory a build works in, checked once and then held open: every
// file operation in it goes through the handle (openat, mkdirat, renameat,
// unlinkat and fstatat, none of them following a link), so that swapping a
// component of its path after the check changes nothing that pellux reads or
// writes. nim is given the path; what it makes is checked through the handle
// afterwards.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>
#include <string_view>

namespace pellux {

class BuildDirectory {
 public:
  // Finds, checks and opens the build directory for the temporary directory
  // `tempDir` (as getTempDir gives it), when the build is about to start.
  // The path is normalised once, as joinPath does, and that path is the one
  // checked, opened and given to nim; one that would start with "-" gets a
  // "./" in front, so that nim and the C compiler never take it for an
  // option.
  //
  // A temporary directory that nobody but its owner (the user or root) may
  // write to, and whose default ACL opens no new file to anyone else, is the
  // build directory itself. Any other gets a private directory pellux-EUID
  // inside it, created with mode 0700; when that name is taken by something
  // that is not a directory of the user's own closed to everyone else, a
  // pellux-EUID-XXXXXX of the user's own made so before is taken again, or
  // a fresh one made, and a note on standard error says so. Stops when another user could replace a
  // directory on the way. IOError "cannot open: " and the module's path,
  // `moduleFile` in the directory, when the directory cannot be opened or
  // made.
  static BuildDirectory open(const std::string& tempDir, std::string_view moduleFile);

  ~BuildDirectory();
  BuildDirectory(BuildDirectory&& other) noexcept;
  BuildDirectory(const BuildDirectory&) = delete;
  BuildDirectory& operator=(const BuildDirectory&) = delete;
  BuildDirectory& operator=(BuildDirectory&&) = delete;

  // The directory's path, ending in "/".
  const std::string& path() const { return path_; }
  std::string pathOf(std::string_view name) const { return path_ + std::string(name); }
  // A directory above it may be written by another user (nim would read
  // configuration files from it).
  bool sharedAncestor() const { return sharedAncestor_; }
  int fd() const { return fd_; }

  // Writes the file `name` anew: a fresh file of mode 0600, renamed over
  // the old one once complete, so that a concurrent reader (or writer of
  // the same text) sees the old file or the new one, never a part. Refuses
  // (IOError "cannot open: PATH") when something at `name` is not a regular
  // file of the current user with one link: a symbolic link, a hard link, a
  // FIFO or another user's file.
  void writeFile(std::string_view name, std::span<const std::string_view> text) const;
  void writeFile(std::string_view name, std::string_view text) const;

  // Opens `name` with `flags` (to which O_NOFOLLOW and O_CLOEXEC are added)
  // and `mode`; -1 with errno as open gives them.
  int openEntry(std::string_view name, int flags, mode_t mode = 0) const;
  // Removes the file `name` if there is one; false, with errno, when it is
  // there and cannot be removed.
  bool removeEntry(std::string_view name) const;
  // Creates the directory `name` with mode 0700 whatever the umask, or
  // takes the one that is there when it is a directory of the current user;
  // one that others could enter is emptied first (they may have put files
  // in it) and closed. IOError "cannot open: PATH" otherwise.
  void makePrivateDirectory(std::string_view name) const;
  // The directory `name` inside this one, made or taken as
  // makePrivateDirectory does, as a build directory of its own.
  BuildDirectory privateSubdirectory(std::string_view name) const;

 private:
  BuildDirectory(int fd, std::string path, bool sharedAncestor)
      : fd_(fd), path_(std::move(path)), sharedAncestor_(sharedAncestor) {}

  int fd_ = -1;
  std::string path_;
  bool sharedAncestor_ = false;
};

}  // namespace pellux
