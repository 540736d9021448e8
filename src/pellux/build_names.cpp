// The names of a build: the nim module name of an input, and the paths nim
// could not take (the contract is in build.hpp).
#include <string>
#include <string_view>

#include "pellux/build.hpp"
#include "pellux/paths.hpp"
#include "pellux/stop.hpp"
#include "types/printable.hpp"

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
  target.moduleName = moduleNameFor(name, suffix);
  // nim substitutes "$name" in the paths of its options, so the executable
  // and the cache would land somewhere else.
  const std::string directory = joinPath(tempDir, "");
  if (directory.find('$') != std::string::npos) {
    const std::string shown = directory.size() > 1 ? directory.substr(0, directory.size() - 1) : directory;
    throw CommandStop{"Error: Refusing to build in " + printable(shown) + ": nim would expand the \"$\" in its path"};
  }
  return target;
}

}  // namespace pellux
