// Path arithmetic for the compile and run commands, and shell quoting.

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pellux/paths.hpp"

namespace pellux {

namespace {

// The index of the extension dot of `path`, or npos when it has none. The
// first character is never a candidate, and a dot preceded in its component
// only by dots (".clj", "..clj") starts a name, not an extension.
std::size_t extensionDot(std::string_view path) {
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = path.size(); i-- > 1;) {
    if (path[i] == '/') return std::string_view::npos;
    if (path[i] == '.') {
      dot = i;
      break;
    }
  }
  if (dot == std::string_view::npos) return dot;
  const std::size_t slash = path.rfind('/', dot);
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  for (std::size_t i = start; i < dot; ++i) {
    if (path[i] != '.') return dot;
  }
  return std::string_view::npos;
}

// The dot that begins the extension of one path component, or npos.
std::size_t componentDot(std::string_view component) {
  if (component.size() < 3) return std::string_view::npos;
  for (std::size_t i = component.size() - 1; i-- > 1;) {
    if (component[i] == '.' && component[i + 1] != '.') return i;
  }
  return std::string_view::npos;
}

bool isShellSafe(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("@%+=:,./-_").find(c) != std::string_view::npos;
}

// The components of a directory after "." and ".." have been resolved as far
// as the text alone allows.
std::vector<std::string_view> normalComponents(std::string_view directory, bool absolute) {
  std::vector<std::string_view> kept;
  std::size_t pos = 0;
  while (pos <= directory.size()) {
    std::size_t end = directory.find('/', pos);
    if (end == std::string_view::npos) end = directory.size();
    const std::string_view part = directory.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      // The root is its own parent, so "/.." is "/"; in a relative path a
      // leading ".." still means something and stays.
      if (absolute) continue;
    }
    kept.push_back(part);
  }
  return kept;
}

}  // namespace

std::string changeFileExt(std::string_view path, std::string_view extension) {
  const std::size_t dot = extensionDot(path);
  std::string result(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
  if (!extension.empty() && extension.front() != '.') result += '.';
  result += extension;
  return result;
}

SplitPath splitFile(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  SplitPath parts;
  std::string_view component = path;
  if (slash != std::string_view::npos) {
    component = path.substr(slash + 1);
    // The directory loses its trailing separators, except when it is the
    // root itself.
    std::string_view dir = path.substr(0, slash);
    while (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
    parts.dir = dir.empty() ? "/" : std::string(dir);
  }
  const std::size_t dot = componentDot(component);
  parts.name = component.substr(0, dot);
  if (dot != std::string_view::npos) parts.ext = component.substr(dot);
  return parts;
}

std::string normaliseTempDir(std::string_view value) {
  if (value.empty()) value = "/tmp";
  while (!value.empty()) {
    const char last = value.back();
    const bool dotAfterSlash = last == '.' && value.size() >= 2 && value[value.size() - 2] == '/';
    if (last != '/' && !dotAfterSlash) break;
    value.remove_suffix(1);
  }
  std::string result(value);
  result += '/';
  return result;
}

std::string getTempDir() {
  for (const char* name : {"TMPDIR", "TEMP", "TMP", "TEMPDIR"}) {
    if (const char* value = std::getenv(name)) return normaliseTempDir(value);
  }
  return normaliseTempDir("");
}

std::string joinPath(std::string_view directory, std::string_view name) {
  const bool absolute = !directory.empty() && directory.front() == '/';
  std::string result = absolute ? "/" : "";
  for (const std::string_view part : normalComponents(directory, absolute)) {
    result += part;
    result += '/';
  }
  result += name;
  // Without a "/" the shell would look the executable up on PATH and might
  // start some other program of the same name.
  if (result.find('/') == std::string::npos) result.insert(0, "./");
  return result;
}

std::string shellQuote(std::string_view path) {
  bool safe = !path.empty();
  for (const char c : path) safe = safe && isShellSafe(c);
  if (safe) return std::string(path);
  std::string quoted = "'";
  for (const char c : path) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

}  // namespace pellux
