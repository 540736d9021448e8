#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "emitter/faithful/faithful.hpp"
#include "pellux/faithful_translation.hpp"
#include "pellux/parts.hpp"
#include "pellux/translate.hpp"
#include "pieces.hpp"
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
    outcome.failure = failureText(error);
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
      "[1 2 \"x\n(a)\n\" 3 ; ]\n4 (5\n6) 7]\n(b)\n[8 9\n(c)",
      "(f 1 2\n3 bad 4\n5)\nbad\n[6 7 8 9 99999999999999999999]",
      "",
  };
  // And with every part that reads alone reading its sequences in pieces as
  // small as they come, the jobs run last first.
  const Concurrency inPieces{[](std::span<const std::function<void()>> jobs) {
                               for (std::size_t i = jobs.size(); i-- > 0;) jobs[i]();
                             },
                             3, 1, 1, 1};
  const PartPlan plans[] = {{1, 2}, {1, 3}, {1, 8}, {4, 8}, {1, 1, inPieces}, {1, 3, inPieces}, {4, 8, inPieces}};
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

// Rounds of any size, one after another on one team: every job of each
// round has run, once, when the round returns.
TEST(ThreadTeam, RunsEveryJobOfARoundBeforeItReturns) {
  ThreadTeam team(commandStackBytes);
  for (const std::size_t size : {1, 3, 8, 2, 8, 5}) {
    std::vector<int> runs(size, 0);
    std::vector<std::function<void()>> jobs;
    for (std::size_t i = 0; i < size; ++i) jobs.emplace_back([&runs, i] { ++runs[i]; });
    team.run(jobs);
    EXPECT_EQ(runs, std::vector<int>(size, 1)) << "a round of " << size;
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

// The faithful translation of a program in parts, on several threads, is
// the one in one go: each part knows from the survey what the definitions
// before it define, and a part whose names could have come out otherwise
// (a function value named in a part before it) is translated again, or the
// whole program in one go where the module's own names would change.
TEST(FaithfulInParts, GivesWhatTheTranslationInOneGoGives) {
  const std::string_view texts[] = {
      // Function values, named where first used, in several parts.
      "(defn f [x] x)\n(println f)\n(println f)\n(defn g [] 1)\n(println g f)\n(println (g) g)\n",
      "(defn f [x] x)\n(let [f-fn 1] (println f f-fn))\n(let [f-fn 2] f-fn)\n(println f (f 1 2))\n",
      "(defn f [x] x)\n(println f)\n(let [f-fn 2] f-fn)\n(println (let [f-fn 3] f-fn) f)\n",
      // Two function values that Nim would name alike.
      "(defn a-b [] 1)\n(defn a_b [] 2)\n(println a-b)\n(println a_b)\n(println a_b)\n(println a-b a_b)\n",
      // A later definition whose name a function value took first.
      "(defn f [x] x)\n(println f)\n(def f-fn 3)\n(println f-fn)\n(defn h [] f-fn)\n(println h)\n",
      // Declared, defined later, redefined, bound or not yet.
      "(declare a)\n(defn b [] (a))\n(def a (fn [] 1))\n(println (b))\n(def c)\n(println c)\n(def c 2)\n(println c)\n",
      "(defn h [x] x)\n(defn h [x y] x)\n(println (h 1 2))\n(def k (fn [] k))\n(println k)\n",
      "(do (def a 1) (defn f [] a))\n(println (f))\n(do (println f) (def b f))\n(println b)\n",
      // Locals against module names claimed before and after them.
      "(let [x 1] x)\n(def x 2)\n(let [x 3] x)\n(println x)\n(defn y [x] (let [y 1 x_2 2] (+ x y x_2)))\n",
      "(def a-b 1)\n(def a_b 2)\n(def aB 3)\n(println a-b a_b aB)\n(let [a-b 4 a_b 5] (+ a-b a_b))\n(def rt 1)\n",
      // Names not yet defined, and errors in a later part.
      "(def a 1)\n(println a)\n(println zz)\n(def zz 2)\n",
      "(def a 1)\n(println a)\n(def)\n(println a)\n(println (\n",
      "(def a 1)\n(println a)\n(if)\n(println a)\n(let [x] x)\n",
      // Lines that end in CR LF or a lone CR, and forms that hide line starts.
      "(def a 1)\r\n(println a)\r(println (+ a \"x\"))\r\n(def s \"b\n(println 1)\n\")\n(println s)\n",
      "(println 1 ; (def q 1)\n(def r 2))\n(println r)\n'\n(def t 1)\n(println t)\n",
  };
  const PartPlan plans[] = {{1, 2}, {1, 3}, {1, 8}, {16, 8}};
  FaithfulPartsTaken taken;
  for (const std::string_view text : texts) {
    const LoadedSource source{"in.clj", std::string(text), true};
    auto moduleOf = [&](const PartPlan& plan) {
      return outcomeOf([&] {
        const std::unique_ptr<FaithfulEmitter> emitter = translateFaithfully(source, plan, &taken);
        return std::vector<std::string>{emitter->finish()};
      });
    };
    const Outcome inOneGo = moduleOf({1, 1});
    for (const PartPlan& plan : plans) {
      EXPECT_EQ(moduleOf(plan), inOneGo) << text << " in parts of " << plan.minimumBytes << "+ bytes, at most "
                                         << plan.maximumParts;
    }
  }
  // Every way through was taken.
  EXPECT_GT(taken.joined, 0u);
  EXPECT_GT(taken.againOnThreads, 0u);
  EXPECT_GT(taken.againInOrder, 0u);
  EXPECT_TRUE(taken.inOneGoAfter);
}

}  // namespace
}  // namespace pellux
