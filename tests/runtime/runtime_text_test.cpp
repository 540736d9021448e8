// The runtime text inside the binary is the repository's
// src/runtime/pellux_runtime.nim with each `include rt_NAME` line replaced by
// src/runtime/rt_NAME.nim, byte for byte: one module that needs no other file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "runtime/runtime_text.hpp"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The module as the sources give it, joined here line by line.
std::string joinedSources() {
  const std::string main = PELLUX_RUNTIME_NIM;
  const std::string dir = main.substr(0, main.rfind('/') + 1);
  std::istringstream lines(readFile(main));
  std::string joined;
  std::string line;
  const std::string prefix = "include rt_";
  while (std::getline(lines, line)) {
    if (line.rfind(prefix, 0) == 0) {
      joined += readFile(dir + line.substr(std::string("include ").size()) + ".nim");
    } else {
      joined += line;
      joined += '\n';
    }
  }
  return joined;
}

TEST(RuntimeText, IsTheModuleAndItsPartsByteForByte) {
  const std::string expected = joinedSources();
  ASSERT_GT(expected.size(), 10000U);
  EXPECT_EQ(pellux::runtimeModuleText().size(), expected.size());
  EXPECT_TRUE(pellux::runtimeModuleText() == expected);
}

TEST(RuntimeText, IsTheModuleThatGeneratedCodeImports) {
  // The opening contract and the entry point a generated program calls, and
  // no include left for nim to look for beside the program.
  const std::string_view text = pellux::runtimeModuleText();
  EXPECT_EQ(text.substr(0, 17), "## pellux_runtime");
  // build replaces only a file that begins so.
  EXPECT_TRUE(text.starts_with(pellux::runtimeSignature()));
  EXPECT_NE(text.find("proc rtRunProgram*(sourcePath: string, body: proc ())"), std::string_view::npos);
  EXPECT_NE(text.find("proc rtMakeMap*(kvs: openArray[RtVal]): RtVal"), std::string_view::npos);
  EXPECT_EQ(text.find("\ninclude "), std::string_view::npos);
}

}  // namespace
