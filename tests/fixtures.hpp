// Expected texts that several tests share, each kept in one file under
// tests/fixtures/ (the shell tests read the same files).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace pellux::fixtures {

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path testsDir() { return PELLUX_TESTS_DIR; }

// The nine lines every generated module starts with.
inline const std::string& moduleHeader() {
  static const std::string text = fileText(testsDir() / "fixtures" / "header.nim");
  return text;
}

}  // namespace pellux::fixtures
