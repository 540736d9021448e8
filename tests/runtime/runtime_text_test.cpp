// The runtime text inside the binary is the repository's
// src/runtime/pellux_runtime.nim, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "runtime/runtime_text.hpp"

namespace {

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RuntimeText, IsTheModuleFileByteForByte) {
  const std::string file = readFile(PELLUX_RUNTIME_NIM);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(pellux::runtimeModuleText().size(), file.size());
  EXPECT_TRUE(pellux::runtimeModuleText() == file);
}

TEST(RuntimeText, IsTheModuleThatGeneratedCodeImports) {
  // The opening contract and the entry point a generated program calls.
  const std::string_view text = pellux::runtimeModuleText();
  EXPECT_EQ(text.substr(0, 17), "## pellux_runtime");
  EXPECT_NE(text.find("proc rtRunProgram*(sourcePath: string, body: proc ())"), std::string_view::npos);
}

}  // namespace
