// The build directory and the names in it: which directory a build may use,
// the private directory inside a shared one, and the nim module name of an
// input (the contract is in build.hpp).
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <string_view>

#include "pellux/build.hpp"
#include "pellux/paths.hpp"
#include "pellux/stop.hpp"
#include "types/types.hpp"

namespace pellux {

namespace {

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// nim takes every byte from 128 up as part of an identifier.
bool isIdentifierByte(unsigned char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c >= 128; }

// A nim identifier: a letter first, then letters, digits and underscores,
// never two underscores in a row nor one at the end.
bool isValidModuleName(std::string_view name) {
  if (name.empty()) return false;
  const auto first = static_cast<unsigned char>(name.front());
  if (!isAsciiLetter(first) && first < 128) return false;
  for (std::size_t i = 1; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == '_') {
      if (name[i - 1] == '_' || i + 1 == name.size()) return false;
    } else if (!isIdentifierByte(c)) {
      return false;
    }
  }
  return true;
}

bool isOwnOrRoot(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

// Whether a group may hold users other than the current one: members listed
// by name, or users whose primary group it is. A private group of one's own
// (as Debian gives every user) does not.
bool groupHasOthers(gid_t gid) {
  const uid_t self = ::geteuid();
  const struct passwd* me = ::getpwuid(self);
  if (me == nullptr) return true;
  const std::string myName = me->pw_name;
  const struct group* entry = ::getgrgid(gid);
  if (entry == nullptr) return true;
  for (char* const* member = entry->gr_mem; *member != nullptr; ++member) {
    if (myName != *member) return true;
  }
  bool others = false;
  ::setpwent();
  while (const struct passwd* user = ::getpwent()) {
    if (user->pw_gid == gid && user->pw_uid != self) {
      others = true;
      break;
    }
  }
  ::endpwent();
  return others;
}

// Someone other than the current user can change the directory's entries:
// its owner is someone else, or others, or a group with other users in it,
// may write to it.
bool writableByOthers(const struct stat& info) {
  if (!isOwnOrRoot(info.st_uid) || (info.st_mode & S_IWOTH) != 0) return true;
  return (info.st_mode & S_IWGRP) != 0 && groupHasOthers(info.st_gid);
}

// What following a path from the root shows about the directories passed
// through on the way (every directory that holds a component, including
// those that hold symbolic links, but not the last component itself).
struct PathSurvey {
  bool sharedAncestor = false;  // one of them is writable by another user
  std::string replaceable;      // a component another user can replace, or ""
};

// `entryInfo` is null when the entry does not exist (yet).
void surveyEntry(const std::string& holder, const struct stat& holderInfo, const std::string& entry,
                 const struct stat* entryInfo, PathSurvey& survey) {
  if (!writableByOthers(holderInfo)) return;
  survey.sharedAncestor = true;
  if (!survey.replaceable.empty()) return;
  // In a sticky directory only an entry's owner (and root) may rename or
  // remove it; elsewhere anyone who may write to the directory can.
  const bool sticky = (holderInfo.st_mode & S_ISVTX) != 0;
  if (!isOwnOrRoot(holderInfo.st_uid) || !sticky) {
    survey.replaceable = holder;
  } else if (entryInfo != nullptr && !isOwnOrRoot(entryInfo->st_uid)) {
    survey.replaceable = entry;
  }
}

std::deque<std::string> componentsOf(std::string_view path) {
  std::deque<std::string> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

std::string parentOf(const std::string& directory) {
  const std::size_t slash = directory.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : directory.substr(0, slash);
}

std::string childOf(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// Resolves the path one component at a time, as the kernel does, so that a
// symbolic link anywhere on the way is judged where it lies and then where it
// points. Stops quietly at a component that is missing or not a directory:
// writing there fails later with its own error.
PathSurvey surveyPath(const std::string& path) {
  PathSurvey survey;
  // What cannot be looked at counts as shared.
  PathSurvey unknown;
  unknown.sharedAncestor = true;
  std::string start = path;
  if (start.empty() || start.front() != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return unknown;
    start = std::string(cwd) + "/" + start;
  }
  std::deque<std::string> pending = componentsOf(start);
  std::string current = "/";
  struct stat currentInfo {};
  if (::lstat("/", &currentInfo) != 0) return unknown;
  int links = 0;
  while (!pending.empty()) {
    const std::string part = pending.front();
    pending.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      current = parentOf(current);
      if (::lstat(current.c_str(), &currentInfo) != 0) return survey;
      continue;
    }
    const std::string next = childOf(current, part);
    struct stat info {};
    if (::lstat(next.c_str(), &info) != 0) {
      surveyEntry(current, currentInfo, next, nullptr, survey);
      return survey;
    }
    // The last directory itself is judged by its callers, with a clearer
    // message; a link there still counts, since its owner may redirect it.
    const bool last = pending.empty() && S_ISDIR(info.st_mode);
    surveyEntry(current, currentInfo, next, last ? nullptr : &info, survey);
    if (S_ISLNK(info.st_mode)) {
      if (++links > 40) return survey;
      char target[PATH_MAX];
      const ssize_t size = ::readlink(next.c_str(), target, sizeof target);
      if (size <= 0 || static_cast<std::size_t>(size) >= sizeof target) return survey;
      const std::string_view link(target, static_cast<std::size_t>(size));
      std::deque<std::string> linked = componentsOf(link);
      pending.insert(pending.begin(), linked.begin(), linked.end());
      if (link.front() == '/') {
        current = "/";
        if (::lstat("/", &currentInfo) != 0) return survey;
      }
      continue;
    }
    if (!S_ISDIR(info.st_mode)) return survey;
    current = next;
    currentInfo = info;
  }
  return survey;
}

// A temporary directory that nobody but its owner (the user or root) can
// change is as private as a directory of our own.
bool usableAsItIs(const std::string& tempDir) {
  struct stat info {};
  // A missing directory or a file is used as the path says, so that writing
  // the module fails with the usual "cannot open".
  if (::stat(tempDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return true;
  return isOwnOrRoot(info.st_uid) && (info.st_mode & 022) == 0;
}

std::string withoutTrailingSlash(const std::string& directory) {
  return directory.size() > 1 && directory.back() == '/' ? directory.substr(0, directory.size() - 1) : directory;
}

}  // namespace

std::string moduleNameFor(std::string_view name, std::string_view suffix) {
  std::string result(name);
  result += suffix;
  if (isValidModuleName(result)) return result;
  result.clear();
  for (const char c : name) {
    if (isIdentifierByte(static_cast<unsigned char>(c))) {
      result += c;
    } else if (result.empty() || result.back() != '_') {
      result += '_';
    }
  }
  while (!result.empty() && result.back() == '_') result.pop_back();
  if (result.empty() || result.front() == '_' || isAsciiDigit(static_cast<unsigned char>(result.front()))) {
    result.insert(0, "m");
  }
  result += suffix;
  return result;
}

BuildTarget planBuild(const std::string& tempDir, std::string_view name, std::string_view suffix) {
  BuildTarget target;
  target.tempDir = tempDir;
  target.privateDirectory = !usableAsItIs(tempDir);
  const std::string base = joinPath(tempDir, "");
  target.directory = target.privateDirectory ? joinPath(base, "pellux-" + std::to_string(::geteuid())) + "/" : base;
  target.moduleName = moduleNameFor(name, suffix);
  target.module = target.directory + target.moduleName + ".nim";
  target.executable = target.directory + target.moduleName;
  target.nimcache = target.directory + target.moduleName + "_nimcache";
  const std::string directory = withoutTrailingSlash(target.directory);
  // nim substitutes "$name" in the paths of its options, so the executable
  // and the cache would land somewhere else.
  if (directory.find('$') != std::string::npos) {
    throw CommandStop{"Error: Refusing to build in " + directory + ": nim would expand the \"$\" in its path"};
  }
  const PathSurvey survey = surveyPath(directory);
  if (!survey.replaceable.empty()) {
    throw CommandStop{"Error: Refusing to build in " + directory + ": another user can replace " + survey.replaceable};
  }
  target.sharedAncestor = survey.sharedAncestor;
  return target;
}

void prepareBuildDirectory(const BuildTarget& target) {
  if (!target.privateDirectory) return;
  const std::string directory = withoutTrailingSlash(target.directory);
  if (::mkdir(directory.c_str(), 0700) == 0) {
    // The umask may have taken away some of the owner's own bits.
    if (::chmod(directory.c_str(), 0700) != 0) throw IOError("cannot open: " + target.module, errno);
  } else if (errno != EEXIST) {
    throw IOError("cannot open: " + target.module, errno);
  }
  struct stat info {};
  const bool isPrivate = ::lstat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
  if (!isPrivate) {
    throw CommandStop{"Error: Refusing to build in " + directory +
                      ": it is not a directory of the current user closed to everyone else"};
  }
}

}  // namespace pellux
