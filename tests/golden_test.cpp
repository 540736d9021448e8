// Whole programs against expected files: for every tests/golden/NAME.clj,
// NAME.nim is the module that compile writes, NAME.out what read prints and
// NAME.err the error report that compile gives (without colour). A case has
// at least one of them; adding a case is adding files.
//
// PELLUX_UPDATE_GOLDEN=1 rewrites the expected files that exist from what the
// program does now, so that a change of output is a diff to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "emitter/reference/module.hpp"
#include "fixtures.hpp"
#include "pellux/report.hpp"
#include "pellux/translate.hpp"
#include "reader/reader.hpp"
#include "text/printer.hpp"

namespace pellux {
namespace {

namespace fs = std::filesystem;

fs::path goldenDir() { return fixtures::testsDir() / "golden"; }

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(goldenDir())) {
    if (entry.path().extension() == ".clj") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the compile command writes, or the report of the error it ends with.
struct Compiled {
  std::optional<std::string> module;
  std::optional<std::string> report;
};

Compiled compile(const std::string& path, const std::string& text) {
  const LoadedSource source{path, text, true};
  try {
    ReferenceEmitter module;
    translate(source.path, source.text, module);
    return {module.finish(), std::nullopt};
  } catch (const PelluxError& error) {
    return {std::nullopt, formatErrorReport(error, source, false)};
  } catch (const CommandStop& stop) {
    return {std::nullopt, stop.line + "\n"};
  }
}

// What the read command prints, or nothing when reading fails.
std::optional<std::string> printed(const std::string& text) {
  try {
    const ReadResult result = readAll(text);
    std::string out;
    for (const CljVal& form : result.forms) {
      appendPrinted(out, form);
      out += '\n';
    }
    return out;
  } catch (const PelluxError&) {
    return std::nullopt;
  }
}

class Golden : public testing::TestWithParam<std::string> {};

void check(const fs::path& expectedFile, const std::optional<std::string>& actual, const char* what) {
  if (!fs::exists(expectedFile)) return;
  if (const char* update = std::getenv("PELLUX_UPDATE_GOLDEN"); update && *update == '1' && actual) {
    std::ofstream(expectedFile, std::ios::binary) << *actual;
    return;
  }
  ASSERT_TRUE(actual.has_value()) << expectedFile.filename() << ": " << what << " gave no such text";
  EXPECT_EQ(*actual, fixtures::fileText(expectedFile)) << expectedFile.filename();
}

TEST_P(Golden, MatchesItsExpectedFiles) {
  const std::string name = GetParam();
  const fs::path base = goldenDir() / name;
  const std::string text = fixtures::fileText(base.string() + ".clj");
  const std::string path = name + ".clj";
  const bool anyExpectation =
      fs::exists(base.string() + ".nim") || fs::exists(base.string() + ".out") || fs::exists(base.string() + ".err");
  ASSERT_TRUE(anyExpectation) << name << ".clj has no .nim, .out or .err beside it";

  const Compiled first = compile(path, text);
  check(base.string() + ".nim", first.module, "compile");
  check(base.string() + ".err", first.report, "compile");
  check(base.string() + ".out", printed(text), "read");
  // A second compile of the same input gives the same bytes.
  const Compiled second = compile(path, text);
  EXPECT_EQ(second.module, first.module) << name;
  EXPECT_EQ(second.report, first.report) << name;
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, Golden, testing::ValuesIn(caseNames()), testName);

}  // namespace
}  // namespace pellux
