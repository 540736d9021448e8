// Path arithmetic for the compile and run commands, and shell quoting.
#pragma once

#include <string>
#include <string_view>

namespace pellux {

// The path with its extension replaced by (or extended with) `extension`.
std::string changeFileExt(std::string_view path, std::string_view extension);

struct SplitPath {
  std::string dir;
  std::string name;
  std::string ext;
};
// Directory, name and extension parts of a path; callers use the name.
SplitPath splitFile(std::string_view path);

// The temporary directory, from TMPDIR, TEMP, TMP or TEMPDIR, ending in "/".
std::string getTempDir();
// The rule getTempDir applies to the value it found (empty means none set).
std::string normaliseTempDir(std::string_view value);

// `directory` normalised, then "/" and `name`.
std::string joinPath(std::string_view directory, std::string_view name);

// The path as exactly one word for /bin/sh.
std::string shellQuote(std::string_view path);

}  // namespace pellux
