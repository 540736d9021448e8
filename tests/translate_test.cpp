#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pellux/translate.hpp"
#include "printers.hpp"
#include "support.hpp"
#include "text/printer.hpp"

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
    const test_support::Outcome ended = test_support::outcomeOf([&] { translate("in.clj", c.text, module); });
    const std::string outcome = ended.kind.empty() ? "" : ended.kind + ": " + ended.message;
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

}  // namespace
}  // namespace pellux
