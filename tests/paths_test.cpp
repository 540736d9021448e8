// Path arithmetic, and shell quoting through the real /bin/sh.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "pellux/paths.hpp"
#include "pellux/process.hpp"

namespace {

namespace fs = std::filesystem;

// One line of a table for a function that takes one string and gives one back.
struct Row {
  std::string input;
  std::string expected;
};

// The extension starts at the last dot of the last path component, if something other than dots
// stands before it. So "a..clj" becomes "a..nim", while ".clj" and "..clj" count as names without
// an extension and get one added. A lone trailing dot is replaced, as in "prog.".
TEST(ChangeFileExt, ReplacesOrAddsTheExtension) {
  const std::vector<Row> rows = {
      {"prog.clj", "prog.nim"}, {"src/prog.clj", "src/prog.nim"},
      {"prog", "prog.nim"},     {"my.dir/prog", "my.dir/prog.nim"},
      {"a.b.clj", "a.b.nim"},   {"prog.", "prog.nim"},
      {".clj", ".clj.nim"},     {"dir/.hidden", "dir/.hidden.nim"},
      {"..clj", "..clj.nim"},   {"a..clj", "a..nim"},
      {"dir/", "dir/.nim"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(pellux::changeFileExt(row.input, "nim"), row.expected) << row.input;
  }
}

TEST(ChangeFileExt, TakesAnExtensionWithOrWithoutItsDot) {
  EXPECT_EQ(pellux::changeFileExt("prog.clj", ".nim"), "prog.nim");
  // An empty extension removes the old one together with its dot.
  EXPECT_EQ(pellux::changeFileExt("prog.clj", ""), "prog");
}

// Unlike in changeFileExt, a trailing dot with nothing after it belongs to the name here: "prog."
// stays whole.
TEST(SplitFile, NamePart) {
  const std::vector<Row> rows = {
      {"hello.clj", "hello"},
      {"examples/hello.clj", "hello"},
      {"hello", "hello"},
      {"a.b.clj", "a.b"},
      {"archive.tar.gz", "archive.tar"},
      {".hidden", ".hidden"},
      {"prog.", "prog."},
      {"x..clj", "x."},
      {"dir.old/prog", "prog"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(pellux::splitFile(row.input).name, row.expected) << row.input;
  }
}

// The directory comes without its final separator, except for the root, and is otherwise left as
// written: "a//b" keeps both slashes. The extension includes its dot.
TEST(SplitFile, DirectoryAndExtensionSurroundTheName) {
  struct Parts {
    std::string path, dir, name, ext;
  };
  const std::vector<Parts> rows = {
      {"examples/hello.clj", "examples", "hello", ".clj"},
      {"/hello.clj", "/", "hello", ".clj"},
      {"a//b/x..clj", "a//b", "x.", ".clj"},
      {"hello", "", "hello", ""},
      {"dir/", "dir", "", ""},
      {"dir/prog..", "dir", "prog..", ""},
  };
  for (const Parts& row : rows) {
    const pellux::SplitPath parts = pellux::splitFile(row.path);
    EXPECT_EQ(parts.dir, row.dir) << row.path;
    EXPECT_EQ(parts.name, row.name) << row.path;
    EXPECT_EQ(parts.ext, row.ext) << row.path;
  }
}

// A final "." is dropped only directly after a "/", so "/tmp/." loses it but "a/.." keeps both
// dots.
TEST(NormaliseTempDir, TrimsTrailingSeparatorsAndEndsInOne) {
  const std::vector<Row> rows = {
      {"/tmp", "/tmp/"},
      {"/var/tmp//", "/var/tmp/"},
      {"/tmp/.", "/tmp/"},
      {"/", "/"},
      {".", "./"},
      {"build/tmp", "build/tmp/"},
      // Beyond the table: nothing set, the root reached through "/.", and
      // dots that do not directly follow a "/".
      {"", "/tmp/"},
      {"/.", "/"},
      {"//./", "/"},
      {"./", "./"},
      {"a/..", "a/../"},
      {"tmp..", "tmp../"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(pellux::normaliseTempDir(row.input), row.expected) << row.input;
  }
}

// Saves the four variables and puts them back, so that each case starts from
// a known environment and the rest of the run is not disturbed.
class TempDirEnvironment : public ::testing::Test {
 protected:
  // Listed in the order of precedence that the tests below expect of getTempDir.
  static constexpr const char* kNames[] = {"TMPDIR", "TEMP", "TMP", "TEMPDIR"};

  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The value is copied before unsetenv, which may invalidate the pointer from getenv. An
      // unset variable is kept apart from an empty one, since an empty one still takes part in the
      // choice.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

 private:
  // Entry i belongs to kNames[i]; SetUp and TearDown both rely on that order.
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(TempDirEnvironment, NoneSetMeansTmp) { EXPECT_EQ(pellux::getTempDir(), "/tmp/"); }

TEST_F(TempDirEnvironment, FirstSetWinsEvenWhenEmpty) {
  setenv("TEMP", "/var/tmp", 1);
  setenv("TMP", "/ignored", 1);
  EXPECT_EQ(pellux::getTempDir(), "/var/tmp/");
  // An empty TMPDIR is still the first one set, so it hides TEMP and gives the default instead of
  // "/var/tmp/".
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(pellux::getTempDir(), "/tmp/");
}

TEST_F(TempDirEnvironment, LaterVariablesInOrder) {
  setenv("TEMPDIR", "/d", 1);
  EXPECT_EQ(pellux::getTempDir(), "/d/");
  setenv("TMP", "/c//", 1);
  EXPECT_EQ(pellux::getTempDir(), "/c/");
}

// Empty and "." components vanish, and ".." cancels the component before it. In "a/../../b/" the
// first ".." cancels "a" and the second has nothing left to cancel, which gives "../b".
TEST(JoinPath, NormalisesTheDirectory) {
  const std::vector<Row> rows = {
      {"/var//tmp/./x/../", "/var/tmp/hello"},
      {"/", "/hello"},
      {"build/tmp/", "build/tmp/hello"},
      {"/tmp/", "/tmp/hello"},
      {"//a//", "/a/hello"},
      // ".." with nothing before it stays in a relative path; at the root it
      // is the root.
      {"../", "../hello"},
      {"a/../../b/", "../b/hello"},
      {"../../", "../../hello"},
      {"/../", "/hello"},
      {"/a/../../b/", "/b/hello"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(pellux::joinPath(row.input, "hello"), row.expected) << row.input;
  }
}

TEST(JoinPath, NeverLeavesAPathWithoutASeparator) {
  // Each of these directories normalises to nothing; the executable must
  // still be started from the current directory, not looked up on PATH.
  for (const char* dir : {".", "./", "a/..", "a/../", "./././", "a/b/../../"}) {
    EXPECT_EQ(pellux::joinPath(dir, "hello"), "./hello") << dir;
    // The same directories again after normaliseTempDir, which adds a final separator: "a/.."
    // becomes "a/../" and must still end as "./hello".
    EXPECT_EQ(pellux::joinPath(pellux::normaliseTempDir(dir), "hello"), "./hello") << dir;
  }
  // Kept out of the loop because normaliseTempDir turns an empty string into "/tmp/", whereas
  // joinPath takes it as the current directory.
  EXPECT_EQ(pellux::joinPath("", "hello"), "./hello");
}

// A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
// added and the quoting opened again. The empty string needs its '' or the word would vanish, and
// "~/x" is quoted to stop tilde expansion.
TEST(ShellQuote, QuotesOnlyWhatNeedsIt) {
  const std::vector<Row> rows = {
      {"/tmp/hello_generated", "/tmp/hello_generated"},
      {"a-Z_0.9@%+=:,/x", "a-Z_0.9@%+=:,/x"},
      {"", "''"},
      {"a b", "'a b'"},
      {"it's", "'it'\\''s'"},
      {"'", "''\\'''"},
      {"~/x", "'~/x'"},
      {"caf\xC3\xA9", "'caf\xC3\xA9'"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(pellux::shellQuote(row.input), row.expected) << row.input;
  }
}

// A fresh directory for one test's files, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "paths_test.XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so the path is taken from the pattern only
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    // With an error code remove_all reports a failed removal without throwing, which in a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as empty, which never equals the "1\n" that starts each
// expected text below.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Hands every string to one real shell as the quoted word of `set --` and
// checks that each arrives as exactly one argument, byte for byte. Output
// files are numbered, so a string that breaks the command line shows up as
// a wrong count or value for its own number.
void expectOneWordEach(const std::vector<std::string>& strings) {
  ScratchDir scratch;
  // Strings per shell: the 3000 random strings take 15 shells rather than 3000.
  constexpr std::size_t kBatch = 200;
  for (std::size_t first = 0; first < strings.size(); first += kBatch) {
    std::string script;
    const std::size_t last = std::min(first + kBatch, strings.size());
    for (std::size_t i = first; i < last; ++i) {
      const std::string file = pellux::shellQuote((scratch.path() / std::to_string(i)).string());
      // The "--" makes a string such as "-n" an argument and not an option of set.
      script += "set -- " + pellux::shellQuote(strings[i]) + "\n";
      // The first printf writes the argument count on a line of its own, the second the first
      // argument with no newline added, so that newlines at the end of a string are compared too.
      // For "a b" the file holds "1\na b"; unquoted it would hold "2\na".
      script += "{ printf '%s\\n' \"$#\"; printf '%s' \"$1\"; } > " + file + "\n";
    }
    // A failed ASSERT leaves this function, so the files are compared only once each batch has
    // exited with 0.
    ASSERT_EQ(pellux::execCmd(script), 0);
  }
  for (std::size_t i = 0; i < strings.size(); ++i) {
    EXPECT_EQ(slurp(scratch.path() / std::to_string(i)), "1\n" + strings[i])
        << "string #" << i << " quoted as " << pellux::shellQuote(strings[i]);
  }
}

TEST(ShellQuote, NastyStringsArriveAsOneWord) {
  expectOneWordEach({
      "",
      "with space",
      "  lead and trail  ",
      "it's",
      "''",
      "'\\''",
      "$HOME",
      "${x:-y}$(echo hi)",
      "`id`",
      "\"double\"",
      "back\\slash\\",
      "line\nfeed\n",
      "tab\there",
      "caf\xC3\xA9 \xFF\x80\x01",
      "-n",
      "--",
      "*",
      "/tmp/*?[a]",
      "a;b|c&d>e<f",
      "!#~",
      "a=b",
  });
}

TEST(ShellQuote, RandomBytesArriveAsOneWord) {
  // A fixed seed makes a failing string come back on the next run.
  std::mt19937 random(20240607);
  std::uniform_int_distribution<int> length(0, 24);
  // Zero is left out because a shell argument ends at the first zero byte.
  std::uniform_int_distribution<int> byte(1, 255);
  std::vector<std::string> strings = {""};
  while (strings.size() < 3000) {
    std::string s(length(random), '\0');
    for (char& c : s) c = static_cast<char>(byte(random));
    strings.push_back(s);
  }
  expectOneWordEach(strings);
}

}  // namespace
