// Who besides the current user can change a file or a directory, as the
// kernel decides it: the owner, the mode bits and the access ACL. This is
// what every check of a directory that pellux writes into, and of the
// directories on the way to it, asks.
#pragma once

#include <sys/stat.h>

#include <string>

namespace pellux {

// The current user or root: owners whose files need no other check.
bool isOwnOrRoot(uid_t uid);

// Whether a user other than the current one may write to the file or
// directory `info` describes: its owner is someone else (other than root),
// or its mode bits or an entry of its access ACL (a named user, a named
// group, the owning group, under the ACL's mask) let another user, or a
// group that holds another user, write to it. The ACL is read from `fd`, an
// open descriptor of it; what cannot be read counts as writable by others.
bool writableByOthers(const struct stat& info, int fd);
// The same, reading the ACL through `path` without following a final link.
bool writableByOthers(const struct stat& info, const std::string& path);

// Whether files made in the directory open at `fd` (described by `info`)
// start out writable by another user whatever the umask, as its default
// ACL decides; what cannot be read counts as so.
bool newFilesWritableByOthers(const struct stat& info, int fd);

// What following a path from the root shows about the directories passed
// through on the way (every directory that holds a component, including
// those that hold symbolic links, but not the last component itself).
struct PathSurvey {
  bool sharedAncestor = false;  // one of them is writable by another user
  std::string replaceable;      // a component another user can replace, or ""
};

// Resolves the path one component at a time, as the kernel does, so that a
// symbolic link anywhere on the way is judged where it lies and then where
// it points. Stops quietly at a component that is missing or not a
// directory: opening it fails later with its own error. What cannot be
// looked at counts as shared.
PathSurvey surveyPath(const std::string& path);

}  // namespace pellux
