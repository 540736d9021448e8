// The reader of `build` and `exec` (Clojure's syntax) on any text.
//
// Properties:
//  - reading either returns forms or throws ReaderError, whose offset lies
//    inside the text; nothing else escapes, and nothing overflows the stack;
//  - the forms printed as `pr` prints them read back as forms that print
//    the same (printing is a fixed point after one reading), in a .clj and
//    in a .cljc file alike, but for the keywords that Clojure too cannot
//    read back once `::` has qualified them (::1 is :user/1);
//  - reading twice gives the same forms, or the same error.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "reader/literal_keys.hpp"
#include "reader/reader.hpp"

using namespace pellux;

namespace {

struct Outcome {
  bool failed = false;
  std::string text;  // the forms printed, one per line, or the message
  std::uint32_t offset = 0;
};

Outcome readPrinted(std::string_view text, ClojureReadOptions options) {
  Outcome outcome;
  try {
    const ReadResult result = readClojure(text, options);
    for (const CljVal& form : result.forms) {
      outcome.text += clojure::printedReadably(form);
      outcome.text += '\n';
    }
  } catch (const ReaderError& error) {
    outcome = {true, error.what(), error.offset()};
    FUZZ_REQUIRE(error.offset() <= text.size(), outcome.text);
  } catch (const std::exception& error) {
    FUZZ_REQUIRE(false, std::string("unexpected exception: ") + error.what());
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const bool cljc : {false, true}) {
    const ClojureReadOptions options{.readerConditionals = cljc};
    const Outcome first = readPrinted(text, options);
    const Outcome second = readPrinted(text, options);
    FUZZ_REQUIRE(first.failed == second.failed && first.text == second.text && first.offset == second.offset,
                 "two reads of the same text differ");
    if (first.failed) continue;
    const Outcome again = readPrinted(first.text, options);
    // As in Clojure, ::1 reads as :user/1, which does not read back.
    if (again.failed && again.text.starts_with("Invalid token: :") && text.find("::") != std::string::npos) continue;
    FUZZ_REQUIRE(!again.failed, "the printed forms do not read: " + again.text + "\n--\n" + first.text);
    FUZZ_REQUIRE(again.text == first.text, first.text + "--\n" + again.text);
  }
  return 0;
}
