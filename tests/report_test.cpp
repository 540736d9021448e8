// The error report: where an error lies in its source, the source line
// with a caret, and the fixed last line.
#include <gtest/gtest.h>

#include <cerrno>

#include "emitter/reference/module.hpp"
#include "pellux/report.hpp"
#include "pellux/translate.hpp"

namespace pellux {
namespace {

// Checks how a byte offset becomes a line and column, and how an error is printed with that place.
// The LocateCase rows drive locateOffset directly. The report tests either build an error by hand
// or let reportFor translate a text and format what it throws, then compare the whole report or a
// part cut out of it.
struct LocateCase {
  std::string_view text;
  std::uint64_t offset;
  std::size_t line;
  std::size_t column;
  std::string_view lineText;
};

TEST(Locate, LinesAndColumnsInBytes) {
  const LocateCase cases[] = {
      {"abc", 0, 1, 1, "abc"},
      {"abc", 2, 1, 3, "abc"},
      {"a\nbc\n", 3, 2, 2, "bc"},
      {"a\r\nbc\r\n", 4, 2, 2, "bc"},
      {"a\rbc\r", 3, 2, 2, "bc"},
      {"a\r\r\nb", 4, 3, 1, "b"},
      {"\t(x", 1, 1, 2, "\t(x"},
      {"\xC3\xA9 )", 3, 1, 4, "\xC3\xA9 )"},
      {"\xEF\xBB\xBF(a)", 0, 1, 1, "\xEF\xBB\xBF(a)"},
      {"(a\n", 3, 2, 1, ""},  // the end of a text whose last line is empty
      {"x\ny", 2, 2, 1, "y"},
      {"", 0, 1, 1, ""},
  };
  for (const LocateCase& c : cases) {
    const SourcePosition where = locateOffset(c.text, c.offset);
    EXPECT_EQ(where.line, c.line) << c.text;
    EXPECT_EQ(where.column, c.column) << c.text;
    EXPECT_EQ(c.text.substr(where.lineStart, where.lineEnd - where.lineStart), c.lineText) << c.text;
  }
}

LoadedSource sourceOf(std::string text) { return LoadedSource{"f.clj", std::move(text), true}; }

// The report for whatever error reading and emitting the text raises.
std::string reportFor(const std::string& text) {
  // Declared outside the try block because the handler still needs it to format the report.
  const LoadedSource source = sourceOf(text);
  try {
    ReferenceEmitter module;
    translate(source.path, source.text, module);
  } catch (const PelluxError& error) {
    return formatErrorReport(error, source, false);
  }
  return "no error";
}

std::string firstLine(const std::string& report) { return report.substr(0, report.find('\n')); }

std::string lastLine(const std::string& report) {
  // Drops the closing newline so that rfind finds the break before the last line. With a single
  // line there is no break, npos + 1 wraps to 0, and the whole line is returned.
  const std::string body = report.substr(0, report.size() - 1);
  return body.substr(body.rfind('\n') + 1);
}

// The report of every reader and emitter failure is a golden case
// (tests/golden/error-*); these are the reports no source file can give.
TEST(ErrorReport, LongLinesShowABoundedWindow) {
  // The brace follows 3 + 1000000 + 1 bytes, so its offset is 1000004 and its column 1000005.
  const std::string text = "(f " + std::string(1'000'000, 'a') + " }" + std::string(1'000'000, 'b') + ")";
  const std::string report = reportFor(text);
  EXPECT_EQ(firstLine(report), "f.clj:1:1000005: error: Empty token at position 1000004");
  EXPECT_LT(report.size(), 600u);
  const std::size_t excerpt = report.find('\n') + 1;
  const std::string shown = report.substr(excerpt, report.find('\n', excerpt) - excerpt);
  // 80 bytes on each side of the column.
  EXPECT_EQ(shown, "..." + std::string(79, 'a') + " }" + std::string(79, 'b') + "...");
  const std::size_t caretLine = excerpt + shown.size() + 1;
  // The caret is placed by the shortened line: three dots, 79 letters and a space make 83 bytes
  // before the brace.
  EXPECT_EQ(report.substr(caretLine, report.find('\n', caretLine) - caretLine), std::string(83, ' ') + "^");
}

TEST(ErrorReport, FileErrorsAddTheSystemsReason) {
  const std::string report = formatErrorReport(IOError("cannot open: gone.clj", ENOENT), LoadedSource{}, false);
  EXPECT_EQ(report,
            "pellux: error: cannot open: gone.clj (No such file or directory)\n"
            "Error: unhandled exception: cannot open: gone.clj [IOError]\n");
}

TEST(ErrorReport, ColourOnlyWhenAsked) {
  const LoadedSource source = sourceOf(")");
  const ReaderError error("Empty token at position 0", 0);
  EXPECT_EQ(formatErrorReport(error, source, false).find('\x1b'), std::string::npos);
  const std::string coloured = formatErrorReport(error, source, true);
  EXPECT_NE(coloured.find("\x1b[1;31merror: \x1b[0m"), std::string::npos);
  EXPECT_EQ(lastLine(coloured), "Error: unhandled exception: Empty token at position 0 [ReaderError]");
}

TEST(ErrorReport, ErrorsWithoutPositionGiveTheFixedLineAlone) {
  EXPECT_EQ(formatErrorReport(EmitterError("Maps not yet supported in emitter"), LoadedSource{}, false),
            "Error: unhandled exception: Maps not yet supported in emitter [EmitterError]\n");
  // Without an errno value an IOError gets no first line with a reason, unlike the ENOENT case
  // above.
  EXPECT_EQ(formatErrorReport(IOError("cannot write string to file"), LoadedSource{}, false),
            "Error: unhandled exception: cannot write string to file [IOError]\n");
}

}  // namespace
}  // namespace pellux
