/*
 * Checks the Output buffer by replaying short scripts of calls on it and comparing the text they
 * leave. Each case holds a list of Step values, which run() turns into calls on a fresh buffer, so
 * cases share no state. The tests go from plain text through trimmed regions to regions that
 * decide whether a word must go in front, and then to one kind of region inside the other.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "emitter/reference/output.hpp"

namespace pellux {
namespace {

// One call on the buffer, so that a case is a list of calls and the text they
// leave.
struct Put {
  std::string_view text;
};
struct Indent {
  int level;
};
struct Begin {};
// Opens a trimmed region that gets the fallback in front unless its text starts with one of the
// beginnings below.
struct BeginDeciding {
  std::string_view fallback;
};
struct End {};
using Step = std::variant<Put, Indent, Begin, BeginDeciding, End>;

// The trailing space is part of a beginning: "echoes" does not match "echo ", while "block:" needs
// nothing more than its colon.
constexpr std::array<std::string_view, 3> beginnings = {"echo ", "discard ", "block:"};

std::string run(std::string_view prefix, const std::vector<Step>& steps) {
  Output out;
  // The prefix is written before any region opens. With "> " a trim that ran past the start of its
  // region would show as a lost space.
  out.put(prefix);
  for (const Step& step : steps) {
    if (const auto* put = std::get_if<Put>(&step)) {
      out.put(put->text);
    } else if (const auto* indent = std::get_if<Indent>(&step)) {
      out.putIndent(indent->level);
    } else if (std::holds_alternative<Begin>(step)) {
      out.beginTrimmed();
    } else if (const auto* deciding = std::get_if<BeginDeciding>(&step)) {
      out.beginTrimmed(beginnings, deciding->fallback);
    } else {
      // Only End is left here, so a new alternative in Step needs its own branch above or it would
      // close a region.
      out.endTrimmed();
    }
  }
  return std::string(out.text());
}

struct OutputCase {
  std::string_view what;
  std::vector<Step> steps;
  // Owns its characters, because the wide indentation case builds its text at run time.
  std::string text;
};

TEST(Output, PlainTextAndIndentation) {
  const OutputCase cases[] = {
      {"text passes through", {Put{"a"}, Put{" b "}}, "> a b "},
      {"two spaces per level", {Indent{3}, Put{"x"}}, ">       x"},
      {"no indentation at level 0 or below", {Indent{0}, Indent{-2}, Put{"x"}}, "> x"},
      {"wide indentation", {Indent{100}, Put{"x"}}, "> " + std::string(200, ' ') + "x"},
  };
  for (const OutputCase& c : cases) EXPECT_EQ(run("> ", c.steps), c.text) << c.what;
}

// Trimming stops at the start of the region: in the second case the space of "x " stays although
// the region itself comes to nothing.
TEST(Output, TrimmedRegions) {
  const OutputCase cases[] = {
      {"both ends trimmed", {Begin{}, Indent{2}, Put{" \t a b \n"}, End{}, Put{"|"}}, "> a b|"},
      {"text before the region is kept", {Put{"x "}, Begin{}, Put{"  "}, End{}}, "> x "},
      {"an empty region leaves nothing", {Begin{}, End{}, Put{"|"}}, "> |"},
      {"trailing whitespace in later pieces", {Begin{}, Put{"a"}, Indent{1}, Put{"\n"}, End{}}, "> a"},
      {"inner line breaks stay", {Begin{}, Put{"a\n  b"}, End{}}, "> a\n  b"},
  };
  for (const OutputCase& c : cases) EXPECT_EQ(run("> ", c.steps), c.text) << c.what;
}

// Seeing "echo " is not enough to decide: if only whitespace follows, trimming leaves "echo",
// which is no beginning, and the fallback goes in front. The fallback itself is not trimmed, so an
// empty region leaves "echo " with its space.
TEST(Output, WordInFrontUnlessABeginningIsThere) {
  const OutputCase cases[] = {
      {"no beginning", {BeginDeciding{"echo "}, Indent{2}, Put{"f(1)"}, End{}}, "echo f(1)"},
      {"a beginning", {BeginDeciding{"echo "}, Put{"  discard x"}, End{}}, "discard x"},
      {"a beginning that arrives in pieces",
       {BeginDeciding{"echo "}, Put{"di"}, Put{"sc"}, Put{"ard 1"}, End{}},
       "discard 1"},
      {"a beginning without a space", {BeginDeciding{"echo "}, Put{"block:\n  x"}, End{}}, "block:\n  x"},
      {"a part of a beginning", {BeginDeciding{"discard "}, Put{"ech"}, End{}}, "discard ech"},
      {"a word that only starts like one", {BeginDeciding{"discard "}, Put{"echoes"}, End{}}, "discard echoes"},
      {"a beginning with only whitespace after it",
       {BeginDeciding{"discard "}, Put{"echo "}, Indent{1}, End{}},
       "discard echo"},
      {"a beginning followed by indentation, then text",
       {BeginDeciding{"discard "}, Put{"echo"}, Put{" "}, Indent{1}, Put{"1"}, End{}},
       "echo   1"},
      {"an indentation decides when it rules a beginning out",
       {BeginDeciding{"discard "}, Put{"x"}, Indent{1}, Put{"y"}, End{}},
       "discard x  y"},
      {"nothing at all", {BeginDeciding{"echo "}, Put{" "}, End{}}, "echo "},
  };
  for (const OutputCase& c : cases) EXPECT_EQ(run("", c.steps), c.text) << c.what;
}

TEST(Output, RegionsInsideDecidedRegions) {
  // As a `let` does it: "block:" decides the outer region, then a binding
  // value is trimmed inside it.
  const std::vector<Step> steps = {BeginDeciding{"discard "},
                                   Put{"block:\n  let\n    x = "},
                                   Begin{},
                                   Indent{3},
                                   Put{"1  "},
                                   End{},
                                   Put{"\n  x  "},
                                   End{}};
  // The inner region drops its six spaces of indentation and the two after "1", but not the space
  // after "=", which was there before it began.
  EXPECT_EQ(run("", steps), "block:\n  let\n    x = 1\n  x");
}

#ifndef NDEBUG
// EXPECT_DEATH runs each call in a child process and looks for "undecided" on its standard error.
// After "ec" the region could still become "echo ", so nothing may open inside it yet.
TEST(OutputDeathTest, ARegionNeverBeginsInsideAnUndecidedOne) {
  EXPECT_DEATH(run("", {BeginDeciding{"echo "}, Put{"ec"}, Begin{}}), "undecided");
  EXPECT_DEATH(run("", {Begin{}, BeginDeciding{"echo "}}), "undecided");
}
#endif

}  // namespace
}  // namespace pellux
