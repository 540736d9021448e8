#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pellux/parts.hpp"
#include "pellux/translate.hpp"
#include "printers.hpp"

namespace pellux {
namespace {

// A module that records what it is handed and fails on the symbol `bad`.
struct Recorder {
  std::vector<std::string> forms;

  void addForm(const CljVal& form, bool isLast) {
    if (form.kind == ckSymbol && form.symName() == "bad") throw EmitterError("bad form", form.offset);
    forms.push_back(printValue(form) + (isLast ? " (last)" : ""));
  }
};

struct TranslateCase {
  std::string_view text;
  std::vector<std::string> handed;  // the forms the module received
  std::string outcome;              // "" for none, else "Kind: message" or "stop: line"
};

TEST(Translate, ReadsEmitsAndRaisesInSourceOrder) {
  const TranslateCase cases[] = {
      {"(a 1) [b] c", {"(a 1)", "[b]", "c (last)"}, ""},
      {"x ; the end\n", {"x (last)"}, ""},
      // After an emitter error nothing more is handed over, but everything is
      // still read: a reader error later in the text is the one raised.
      {"a bad b", {"a"}, "EmitterError: bad form"},
      {"a bad b (c", {"a"}, "ReaderError: Unterminated list"},
      {"bad 99999999999999999999", {}, "ValueError: Parsed integer outside of valid range"},
      {"bad bad", {}, "EmitterError: bad form"},
      // A reader error before any emitter error ends it at once.
      {"a ) bad", {"a"}, "ReaderError: Empty token at position 2"},
      {"", {}, "stop: Error: No forms found in in.clj"},
      {" ; nothing\n\t", {}, "stop: Error: No forms found in in.clj"},
  };
  for (const TranslateCase& c : cases) {
    Recorder module;
    std::string outcome;
    try {
      translate("in.clj", c.text, module);
    } catch (const PelluxError& error) {
      outcome = std::string(error.kind()) + ": " + error.what();
    } catch (const CommandStop& stop) {
      outcome = "stop: " + stop.line;
    }
    EXPECT_EQ(module.forms, c.handed) << c.text;
    EXPECT_EQ(outcome, c.outcome) << c.text;
  }
}

TEST(Translate, TheEmitterErrorKeepsItsOffset) {
  Recorder module;
  try {
    translate("in.clj", "a\n  bad c", module);
    ADD_FAILURE();
  } catch (const EmitterError& error) {
    EXPECT_EQ(error.offset(), 4u);
  }
}


// What a pipeline gives: the forms handed over, in order, when it succeeds,
// else the failure with its offset.
struct Outcome {
  std::vector<std::string> handed;
  std::string failure;

  bool operator==(const Outcome&) const = default;
};

template <typename Run>
Outcome outcomeOf(Run run) {
  Outcome outcome;
  try {
    outcome.handed = run();
  } catch (const PelluxError& error) {
    outcome.failure = std::string(error.kind()) + ": " + error.what() + " at " + std::to_string(error.offset());
  } catch (const CommandStop& stop) {
    outcome.failure = "stop: " + stop.line;
  }
  return outcome;
}

// Cut into parts of any size, wherever a "(" opens a line, a text reads
// exactly as in one go: the guessed cuts inside strings, comments, open forms
// and quotes are found out, and errors come in the text's order with reader
// errors first.
TEST(TranslateInParts, GivesWhatReadingInOneGoGives) {
  const std::string_view texts[] = {
      "(a 1)\n(b \"x\n(c)\n\" d)\n(e)\n(f [g\n(h)])\n'(i)\n(j)",
      "(a)\n(b ; c\n(d)\n)\n(e)\n(f)\n(g)",
      "(a)\n'\n(b)\n(c)\n(d)",
      "(a)\n(b)\n(c\n(d)\n(e)\n",
      "(a)\nbad\n(c)\n(d 99999999999999999999)\n(e)",
      "(a)\n(b)\n(c)\nbad\n(d)\nbad\n(e)",
      "(a)\n(b)\n)\n(c)\n(d)",
      "(a \"\n(b)\n(c)\n(d)",
      "(a)\n(b)\n(c)\n(",
      "; only\n; comments\n(\n",
      "\n(a)\n(b)\n(c)\n(d)\n(e)\n(f)\n(g)\n(h)\n(i)\n",
      "[1\n2\n3\n4\n(5)\n6]\n(a)\nb\n\"c\"\n:d\n[e]",
      "(a \"x\\n\n\\t\n(b)\n\")\n(c)\n(d)\n\"e\\n\n\"\n(f)",
      "x\ny\n(z\n1\n\"\n2)\nw\n)\nv",
      "[[[[[[[[[[\n1\n]]]]]]]]]]\n(a)\n'\n[b\n]\n'c",
      "",
  };
  const PartPlan plans[] = {{1, 2}, {1, 3}, {1, 8}, {4, 8}};
  for (const std::string_view text : texts) {
    const Outcome inOneGo = outcomeOf([&] {
      Recorder module;
      translate("in.clj", text, module);
      return module.forms;
    });
    for (const PartPlan& plan : plans) {
      const Outcome inParts = outcomeOf([&] {
        const auto parts = translateInParts<Recorder>("in.clj", text, [](Recorder&, std::size_t) {}, plan);
        std::vector<std::string> handed;
        for (const auto* part : parts.inOrder) {
          handed.insert(handed.end(), part->module.forms.begin(), part->module.forms.end());
        }
        return handed;
      });
      EXPECT_EQ(inParts, inOneGo) << text << " in parts of " << plan.minimumBytes << "+ bytes, at most "
                                  << plan.maximumParts;
    }
  }
}

// A part read with its end as the limit holds no values from beyond it: it
// stops before a form that would take some, and that form is read again
// later, so a wrong cut never costs more than the part's own bytes.
TEST(TranslateInParts, APartLeavesAFormThatGoesPastItsEnd) {
  struct PartCase {
    std::string_view text;
    std::size_t end;
    std::vector<std::string> handed;
    std::size_t stop;
  };
  const PartCase cases[] = {
      {"(a)\n[1\n2]", 4, {"(a)"}, 4},
      {"(a)\n[1\n2]", 6, {"(a)"}, 4},
      {"(a)\n[1\n2]", 9, {"(a)", "[1 2] (last)"}, 9},
      {"\"x\\n\n\\n\" y", 2, {}, 0},
      {"\"x\n\n\" y", 2, {"\"x\n\n\""}, 6},
  };
  for (const PartCase& c : cases) {
    TextPart<Recorder> part;
    part.end = c.end;
    readForms(c.text, part, part.module, c.end);
    EXPECT_FALSE(part.readError) << c.text;
    EXPECT_EQ(part.module.forms, c.handed) << c.text << " to " << c.end;
    EXPECT_EQ(part.stop, c.stop) << c.text << " to " << c.end;
  }
}

TEST(TranslateInParts, CutsWhereALineOpensAForm) {
  const std::string_view text = "(a)\n(b)\n x\n(c)\n(d)";
  EXPECT_EQ(partStarts(text, {1, 8}), (std::vector<std::size_t>{0, 4, 11, 15}));
  EXPECT_EQ(partStarts(text, {1, 2}), (std::vector<std::size_t>{0, 11}));
  EXPECT_EQ(partStarts(text, {100, 8}), (std::vector<std::size_t>{0}));
  EXPECT_EQ(partStarts("(a b c d e f g)", {1, 8}), (std::vector<std::size_t>{0}));
  // Any byte that can begin a form will do, but not a closing bracket.
  EXPECT_EQ(partStarts("(a\nb)\n\"c\"", {1, 8}), (std::vector<std::size_t>{0, 3, 6}));
  EXPECT_EQ(partStarts("(a\n)\n(b)", {1, 8}), (std::vector<std::size_t>{0, 5}));
}

}  // namespace
}  // namespace pellux
