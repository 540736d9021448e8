// The error report, for every reader or emitter error that a text causes.
//
// Properties:
//  - formatErrorReport never throws and always ends with the fixed line
//    "Error: unhandled exception: MSG [Kind]" and a line feed;
//  - an error with a position opens with "input.clj:L:C: error: MSG", where
//    L counts the line ends before the offset (LF, CR LF and a lone CR each
//    end a line) and C is the byte column on that line;
//  - the report without colour holds no escape byte, whatever the source
//    holds, and the coloured report is the plain one plus colour codes only;
//  - the same error gives the same report twice.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "emitter/reference/module.hpp"
#include "pellux/report.hpp"
#include "pellux/translate.hpp"

using namespace pellux;

namespace {

// The text with every "ESC [ digits and semicolons m" sequence removed.
std::string withoutColour(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == ';')) ++j;
      if (j < text.size() && text[j] == 'm') {
        i = j;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string expectedLocation(std::string_view text, std::uint64_t offset) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if (text[i] == '\n' || (text[i] == '\r' && !crlf)) {
      ++line;
      lineStart = i + 1;
    }
  }
  return "input.clj:" + std::to_string(line) + ":" + std::to_string(offset - lineStart + 1) + ": error: ";
}

void checkReport(const PelluxError& error, const LoadedSource& source) {
  std::string plain;
  std::string coloured;
  try {
    plain = formatErrorReport(error, source, false);
    coloured = formatErrorReport(error, source, true);
  } catch (...) {
    FUZZ_REQUIRE(false, "formatErrorReport threw");
  }
  const std::string last =
      "Error: unhandled exception: " + std::string(error.what()) + " [" + std::string(error.kind()) + "]\n";
  FUZZ_REQUIRE(plain.ends_with(last), plain);
  FUZZ_REQUIRE(plain.find('\x1b') == std::string::npos, plain);
  FUZZ_REQUIRE(withoutColour(coloured) == plain, plain + "\n---- coloured:\n" + coloured);
  FUZZ_REQUIRE(formatErrorReport(error, source, false) == plain, plain);
  if (error.hasOffset()) {
    FUZZ_REQUIRE(error.offset() <= source.text.size(), plain);
    FUZZ_REQUIRE(plain.starts_with(expectedLocation(source.text, error.offset()) + error.what() + "\n"),
                 plain + "\n---- expected to start with:\n" + expectedLocation(source.text, error.offset()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LoadedSource source;
  source.path = "input.clj";
  source.text.assign(reinterpret_cast<const char*>(data), size);
  source.loaded = true;
  try {
    ReferenceEmitter module;
    translate(source.path, source.text, module);
  } catch (const PelluxError& error) {
    checkReport(error, source);
  } catch (const CommandStop&) {
    // A text without forms has no error to report.
  }
  return 0;
}
