// The reader, then emitProgram on the forms of every text that reads.
//
// Properties:
//  - emitProgram either throws EmitterError or returns a module that starts
//    with the nine header lines and ends with a line feed;
//  - the module is the header, the definition forms' texts at indent 0, then
//    (when there are other forms) the main block, whose entries are each
//    form's text at indent 2, stripped, behind "echo " or "discard " unless
//    it already starts with one of those or with "block:"; this is rebuilt
//    here from emitExpr alone and must match byte for byte;
//  - every text emitExpr returns at indent 2 starts with that indent;
//  - the pipeline the compile command takes (translate, one form in memory
//    at a time) gives the same module, or the same error;
//  - emitting twice gives the same result.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "check.hpp"
#include "emitter/reference/forms.hpp"
#include "emitter/reference/module.hpp"
#include "pellux/translate.hpp"
#include "reader/reader.hpp"

using namespace pellux;

namespace {

// The module of no forms is the header alone (the unit tests hold it to the
// expected text).
const std::string header = emitProgram({});

struct Outcome {
  bool failed = false;
  std::string text;  // the module, or the error message
  std::uint64_t offset = 0;
  std::string kind;  // of the error

  bool operator==(const Outcome&) const = default;
};

std::string describe(const Outcome& o) { return (o.failed ? o.kind + ": " : "module:\n") + o.text; }

Outcome failure(const PelluxError& error) { return {true, error.what(), error.offset(), std::string(error.kind())}; }

Outcome emitAll(std::span<const CljVal> forms) {
  Outcome outcome;
  try {
    outcome.text = emitProgram(forms);
  } catch (const EmitterError& error) {
    outcome = failure(error);
  } catch (const std::exception& error) {
    FUZZ_REQUIRE(false, std::string("emitProgram threw something else: ") + error.what());
  } catch (...) {
    FUZZ_REQUIRE(false, "emitProgram threw a non-standard exception");
  }
  return outcome;
}

// As the compile command does it: one form in memory at a time; reader
// errors come out as well.
Outcome emitStreaming(std::string_view text) {
  Outcome outcome;
  try {
    ReferenceEmitter module;
    translate("input.clj", text, module);
    outcome.text = module.finish();
  } catch (const PelluxError& error) {
    outcome = failure(error);
  } catch (const CommandStop&) {
    // A text without forms: the module of no forms is the header alone.
    outcome.text = emitProgram({});
  }
  return outcome;
}

std::string exprText(const CljVal& value, int indent) {
  Output out;
  emitExpr(out, value, indent);
  return std::string(out.text());
}

bool isDefinition(const CljVal& form) {
  if (form.kind != ckList || form.items().empty()) return false;
  const CljVal& head = form.items()[0];
  return head.kind == ckSymbol && (head.symName() == "def" || head.symName() == "defn");
}

std::string_view strip(std::string_view s) {
  constexpr std::string_view space = " \t\n\v\f\r";
  const std::size_t begin = s.find_first_not_of(space);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(space) + 1 - begin);
}

// The module assembled from emitExpr by the program layout rules.
std::string assemble(std::span<const CljVal> forms) {
  std::string definitions;
  std::string mainBody;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (isDefinition(forms[i])) {
      definitions += exprText(forms[i], 0);
      definitions += '\n';
      continue;
    }
    const std::string raw = exprText(forms[i], 2);
    FUZZ_REQUIRE(raw.starts_with("    "), raw);
    const std::string_view code = strip(raw);
    mainBody += "  ";
    if (!code.starts_with("echo ") && !code.starts_with("discard ") && !code.starts_with("block:")) {
      mainBody += i + 1 == forms.size() ? "echo " : "discard ";
    }
    mainBody += code;
    mainBody += '\n';
  }
  std::string module(header);
  module += definitions;
  if (!mainBody.empty()) {
    module += "\nwhen isMainModule:\n";
    module += mainBody;
  }
  return module;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Outcome streamed = emitStreaming(text);
  ReadResult result;
  try {
    result = readAll(text);
  } catch (const PelluxError&) {
    return 0;  // the reader target checks failures
  }
  const Outcome first = emitAll(result.forms);
  if (first.failed) {
    FUZZ_REQUIRE(!first.text.empty(), "empty emitter message");
  } else {
    FUZZ_REQUIRE(first.text.starts_with(header), first.text);
    FUZZ_REQUIRE(first.text.ends_with('\n'), first.text);
    std::optional<std::string> rebuilt;
    try {
      rebuilt = assemble(result.forms);
    } catch (const EmitterError& error) {
      FUZZ_REQUIRE(false, std::string("emitExpr failed where emitProgram did not: ") + error.what());
    }
    FUZZ_REQUIRE(*rebuilt == first.text, first.text + "\n---- rebuilt from emitExpr:\n" + *rebuilt);
  }
  const Outcome second = emitAll(result.forms);
  FUZZ_REQUIRE(second == first, describe(first) + "\n---- then:\n" + describe(second));
  FUZZ_REQUIRE(streamed == first, describe(first) + "\n---- form by form:\n" + describe(streamed));
  return 0;
}
