// Who may write to a file (the contract is in access.hpp): the mode bits,
// the access ACL as the kernel stores it, and the groups' members.
#include "pellux/access.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

namespace pellux {

namespace {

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

// The access ACL as the kernel keeps it in the extended attribute
// "system.posix_acl_access": a 4-byte version, then entries of a 2-byte
// tag, 2-byte permissions and a 4-byte id, all little-endian.
constexpr std::uint16_t aclUser = 0x02;
constexpr std::uint16_t aclGroupObject = 0x04;
constexpr std::uint16_t aclGroup = 0x08;
constexpr std::uint16_t aclMask = 0x10;
constexpr std::uint16_t aclOther = 0x20;
constexpr std::uint16_t aclWrite = 0x02;
constexpr std::size_t aclHeaderSize = 4;
constexpr std::size_t aclEntrySize = 8;

std::uint32_t littleEndian(const unsigned char* bytes, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

bool wellFormedAcl(const std::vector<unsigned char>& acl) {
  return acl.size() >= aclHeaderSize && (acl.size() - aclHeaderSize) % aclEntrySize == 0;
}

// The ACL's mask entry, or all permissions when it has none.
std::uint16_t aclMaskOf(const std::vector<unsigned char>& acl) {
  std::uint16_t mask = 07;
  for (std::size_t at = aclHeaderSize; at < acl.size(); at += aclEntrySize) {
    if (littleEndian(&acl[at], 2) == aclMask) mask = static_cast<std::uint16_t>(littleEndian(&acl[at + 2], 2));
  }
  return mask;
}

// Whether the ACL's entries let someone other than the current user write,
// for a file of the group `owningGroup`; the owner's entry and the others'
// entry are the mode bits the caller looks at anyway.
bool aclLetsOthersWrite(const std::vector<unsigned char>& acl, gid_t owningGroup) {
  if (!wellFormedAcl(acl)) return true;
  const std::uint16_t mask = aclMaskOf(acl);
  const uid_t self = ::geteuid();
  for (std::size_t at = aclHeaderSize; at < acl.size(); at += aclEntrySize) {
    const auto tag = static_cast<std::uint16_t>(littleEndian(&acl[at], 2));
    const auto permissions = static_cast<std::uint16_t>(littleEndian(&acl[at + 2], 2));
    const std::uint32_t id = littleEndian(&acl[at + 4], 4);
    if ((permissions & mask & aclWrite) == 0) continue;
    if (tag == aclUser && id != self) return true;
    if (tag == aclGroup && groupHasOthers(static_cast<gid_t>(id))) return true;
    if (tag == aclGroupObject && groupHasOthers(owningGroup)) return true;
  }
  return false;
}

// Whether files made in a directory with the default ACL `acl` could be
// written by someone other than the current user. A default ACL overrules
// the umask: a new file takes its entries, under a mask of the mode asked
// for, and a linker asks for 0777. The new file's group is the directory's
// (setgid) or the user's own, so both count.
bool defaultAclLetsOthersWrite(const std::vector<unsigned char>& acl, gid_t directoryGroup) {
  if (!wellFormedAcl(acl)) return true;
  const std::uint16_t mask = aclMaskOf(acl);
  const uid_t self = ::geteuid();
  for (std::size_t at = aclHeaderSize; at < acl.size(); at += aclEntrySize) {
    const auto tag = static_cast<std::uint16_t>(littleEndian(&acl[at], 2));
    const auto permissions = static_cast<std::uint16_t>(littleEndian(&acl[at + 2], 2));
    const std::uint32_t id = littleEndian(&acl[at + 4], 4);
    if (tag == aclOther && (permissions & aclWrite) != 0) return true;
    if ((permissions & mask & aclWrite) == 0) continue;
    if (tag == aclUser && id != self) return true;
    if (tag == aclGroup && groupHasOthers(static_cast<gid_t>(id))) return true;
    if (tag == aclGroupObject && (groupHasOthers(directoryGroup) || groupHasOthers(::getegid()))) return true;
  }
  return false;
}

// Reads the access ACL with `get` (a getxattr of the file); false when the
// file has none, or its file system keeps none.
bool readAcl(const std::function<ssize_t(void*, std::size_t)>& get, std::vector<unsigned char>& acl, bool& unreadable) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) {
      unreadable = errno != ENODATA && errno != ENOTSUP;
      return false;
    }
    acl.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(acl.data(), acl.size());
    if (got >= 0) {
      acl.resize(static_cast<std::size_t>(got));
      return true;
    }
    // The ACL grew between the two calls.
    if (errno != ERANGE) break;
  }
  unreadable = true;
  return false;
}

bool writableByOthersWith(const struct stat& info, const std::function<ssize_t(void*, std::size_t)>& getAcl) {
  if (!isOwnOrRoot(info.st_uid) || (info.st_mode & S_IWOTH) != 0) return true;
  std::vector<unsigned char> acl;
  bool unreadable = false;
  if (readAcl(getAcl, acl, unreadable)) {
    // With an ACL, the group bits of the mode are its mask, and the owning
    // group's own permissions are an entry of it.
    return aclLetsOthersWrite(acl, info.st_gid);
  }
  if (unreadable) return true;
  return (info.st_mode & S_IWGRP) != 0 && groupHasOthers(info.st_gid);
}

constexpr const char* accessAclName = "system.posix_acl_access";
constexpr const char* defaultAclName = "system.posix_acl_default";

// `entryInfo` is null when the entry does not exist (yet).
void surveyEntry(const std::string& holder, const struct stat& holderInfo, const std::string& entry,
                 const struct stat* entryInfo, PathSurvey& survey) {
  if (!writableByOthers(holderInfo, holder)) return;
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

}  // namespace

bool isOwnOrRoot(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

bool writableByOthers(const struct stat& info, int fd) {
  return writableByOthersWith(info, [fd](void* buffer, std::size_t size) {
    return ::fgetxattr(fd, accessAclName, buffer, size);
  });
}

bool writableByOthers(const struct stat& info, const std::string& path) {
  return writableByOthersWith(info, [&path](void* buffer, std::size_t size) {
    return ::lgetxattr(path.c_str(), accessAclName, buffer, size);
  });
}

bool newFilesWritableByOthers(const struct stat& info, int fd) {
  std::vector<unsigned char> acl;
  bool unreadable = false;
  const auto get = [fd](void* buffer, std::size_t size) { return ::fgetxattr(fd, defaultAclName, buffer, size); };
  if (readAcl(get, acl, unreadable)) return defaultAclLetsOthersWrite(acl, info.st_gid);
  return unreadable;
}

PathSurvey surveyPath(const std::string& path) {
  PathSurvey survey;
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
        current.assign(1, '/');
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

}  // namespace pellux
