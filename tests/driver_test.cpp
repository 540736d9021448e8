/*
 * Checks how a failure becomes text for the terminal: a byte offset is turned into a line and
 * column, and an error into a report with its location, the source line, a caret and a fixed last
 * line. Reader and emitter failures go through reportFor, which translates a text and formats what
 * is raised. File errors, colour and errors without a position use errors built by hand. The large
 * table compares the first and last lines of a report, while the tests on layout look at the
 * excerpt and caret between them.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "emitter/module.hpp"
#include "pellux/report.hpp"
#include "pellux/translate.hpp"

namespace pellux {
namespace {

// The offset counts from zero, line and column from one. lineText is the line without its line
// break.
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
    // lineStart and lineEnd are byte offsets into the whole text, with lineEnd just past the last
    // byte of the line.
    EXPECT_EQ(c.text.substr(where.lineStart, where.lineEnd - where.lineStart), c.lineText) << c.text;
  }
}

// Every text gets the path f.clj, which the expected locations begin with.
LoadedSource sourceOf(std::string text) { return LoadedSource{"f.clj", std::move(text), true}; }

// The report for whatever error reading and emitting the text raises.
std::string reportFor(const std::string& text) {
  // The same source is translated and then handed to the formatter, so the error's offset refers
  // to the text the excerpt is cut from.
  const LoadedSource source = sourceOf(text);
  try {
    // A new emitter for each text, so nothing one row defines can reach the next.
    ModuleEmitter module;
    translate(source.path, source.text, module);
  } catch (const PelluxError& error) {
    return formatErrorReport(error, source, false);
  }
  // Matches no expected report, so a text that unexpectedly translates fails its comparison.
  return "no error";
}

struct ReportCase {
  std::string text;
  std::string location;  // the first line of the report
  std::string lastLine;
};

// Without a newline, find gives npos and the whole text is returned.
std::string firstLine(const std::string& report) { return report.substr(0, report.find('\n')); }

// Expects a report that ends in a newline, which is dropped before searching for the one ahead of
// the last line. For a report of one line rfind gives npos, and adding 1 wraps to 0, so the whole
// line is returned.
std::string lastLine(const std::string& report) {
  const std::string body = report.substr(0, report.size() - 1);
  return body.substr(body.rfind('\n') + 1);
}

TEST(ErrorReport, PointsAtEveryReaderAndEmitterFailure) {
  // Unclosed brackets and strings are located at their opening character. Emitter errors about the
  // number of arguments point at the call, those about one argument at that argument: in (defn f
  // [x 1] (g)) the 1 is in column 12. The last line carries no location but names the error type.
  const ReportCase cases[] = {
      {"(a\n 'b\n '", "f.clj:3:2: error: Unexpected end of input", "Error: unhandled exception: Unexpected end of input [ReaderError]"},
      {"(ok)\n  (a (b)\n", "f.clj:2:3: error: Unterminated list", "Error: unhandled exception: Unterminated list [ReaderError]"},
      {"x [1\n 2", "f.clj:1:3: error: Unterminated vector", "Error: unhandled exception: Unterminated vector [ReaderError]"},
      {"(f\r\n  \"abc", "f.clj:2:3: error: Unterminated string", "Error: unhandled exception: Unterminated string [ReaderError]"},
      {"(a)\r(b))", "f.clj:2:4: error: Empty token at position 7", "Error: unhandled exception: Empty token at position 7 [ReaderError]"},
      {"\t\t]", "f.clj:1:3: error: Empty token at position 2", "Error: unhandled exception: Empty token at position 2 [ReaderError]"},
      {"(f\n 123456789012345678901)", "f.clj:2:2: error: Parsed integer outside of valid range", "Error: unhandled exception: Parsed integer outside of valid range [ValueError]"},
      {"(f 1)\n(g [1 2] (h 9))\n(x {", "f.clj:3:4: error: Empty token at position 25", "Error: unhandled exception: Empty token at position 25 [ReaderError]"},
      {"(println 1)\n  ((f) 2)", "f.clj:2:3: error: List head must be a symbol, got ckList", "Error: unhandled exception: List head must be a symbol, got ckList [EmitterError]"},
      {"(do\n  (+ 1))", "f.clj:2:3: error: + requires at least 2 arguments", "Error: unhandled exception: + requires at least 2 arguments [EmitterError]"},
      {"(println)", "f.clj:1:1: error: println requires at least 1 argument", "Error: unhandled exception: println requires at least 1 argument [EmitterError]"},
      {"(def x)", "f.clj:1:1: error: def requires exactly 2 arguments", "Error: unhandled exception: def requires exactly 2 arguments [EmitterError]"},
      {"(def 1 2)", "f.clj:1:6: error: def name must be a symbol", "Error: unhandled exception: def name must be a symbol [EmitterError]"},
      {"(defn f [x])", "f.clj:1:1: error: defn requires name, params, and body", "Error: unhandled exception: defn requires name, params, and body [EmitterError]"},
      {"(defn \"f\" [] 1)", "f.clj:1:7: error: defn name must be a symbol", "Error: unhandled exception: defn name must be a symbol [EmitterError]"},
      {"(defn f x x)", "f.clj:1:9: error: defn params must be a vector", "Error: unhandled exception: defn params must be a vector [EmitterError]"},
      {"(defn f [x 1] (g))", "f.clj:1:12: error: defn params must be symbols", "Error: unhandled exception: defn params must be symbols [EmitterError]"},
      {"(fn [x])", "f.clj:1:1: error: fn requires params and body", "Error: unhandled exception: fn requires params and body [EmitterError]"},
      {"(fn (x) x)", "f.clj:1:5: error: fn params must be a vector", "Error: unhandled exception: fn params must be a vector [EmitterError]"},
      {"(fn [a :b] 1)", "f.clj:1:8: error: fn params must be symbols", "Error: unhandled exception: fn params must be symbols [EmitterError]"},
      {"(let [x 1])", "f.clj:1:1: error: let requires bindings and body", "Error: unhandled exception: let requires bindings and body [EmitterError]"},
      {"(let (x 1) x)", "f.clj:1:6: error: let bindings must be a vector", "Error: unhandled exception: let bindings must be a vector [EmitterError]"},
      {"(let [x] x)", "f.clj:1:6: error: let bindings must have even number of elements", "Error: unhandled exception: let bindings must have even number of elements [EmitterError]"},
      {"(let [x 1 2 3] x)", "f.clj:1:11: error: let binding name must be a symbol", "Error: unhandled exception: let binding name must be a symbol [EmitterError]"},
      {"(if c)", "f.clj:1:1: error: if requires condition, then, and optional else", "Error: unhandled exception: if requires condition, then, and optional else [EmitterError]"},
      {"(quote a b)", "f.clj:1:1: error: quote requires exactly 1 argument", "Error: unhandled exception: quote requires exactly 1 argument [EmitterError]"},
  };
  for (const ReportCase& c : cases) {
    const std::string report = reportFor(c.text);
    EXPECT_EQ(firstLine(report), c.location) << c.text;
    EXPECT_EQ(lastLine(report), c.lastLine) << c.text;
  }
}

// The tab is repeated in the caret line, so the caret lines up whatever the tab width. Column 10
// follows the tab by eight bytes, but the accented letter fills one cell with two of them, which
// leaves seven spaces.
TEST(ErrorReport, ShowsTheLineAndACaretUnderTheColumn) {
  // The two bytes of the accented letter take one column of the caret line.
  EXPECT_EQ(reportFor("(ok)\n\t(a \"\xC3\xA9\" ]"),
            "f.clj:2:10: error: Empty token at position 14\n"
            "\t(a \"\xC3\xA9\" ]\n"
            "\t       ^\n"
            "Error: unhandled exception: Empty token at position 14 [ReaderError]\n");
  // Control bytes are shown as '?', so the terminal stays sane.
  EXPECT_EQ(reportFor(std::string("(a \x01 b", 6)),
            "f.clj:1:4: error: Empty token at position 3\n"
            "(a ? b\n"
            "   ^\n"
            "Error: unhandled exception: Empty token at position 3 [ReaderError]\n");
}

TEST(ErrorReport, LongLinesShowABoundedWindow) {
  // The brace follows 3 + 1000000 + 1 bytes, so it is at offset 1000004 and column 1000005.
  const std::string text = "(f " + std::string(1'000'000, 'a') + " }" + std::string(1'000'000, 'b') + ")";
  const std::string report = reportFor(text);
  EXPECT_EQ(firstLine(report), "f.clj:1:1000005: error: Empty token at position 1000004");
  EXPECT_LT(report.size(), 600u);
  // Start of the second line of the report, the excerpt; the line after it holds the caret.
  const std::size_t excerpt = report.find('\n') + 1;
  const std::string shown = report.substr(excerpt, report.find('\n', excerpt) - excerpt);
  // 80 bytes on each side of the column.
  EXPECT_EQ(shown, "..." + std::string(79, 'a') + " }" + std::string(79, 'b') + "...");
  const std::size_t caretLine = excerpt + shown.size() + 1;
  // The caret has to account for the cut: 3 dots, 79 letters and a space make 83 cells before the
  // brace.
  EXPECT_EQ(report.substr(caretLine, report.find('\n', caretLine) - caretLine), std::string(83, ' ') + "^");
}

TEST(ErrorReport, FileErrorsAddTheSystemsReason) {
  // The system's text for ENOENT appears in the first line but not in the last, which keeps the
  // bare message. With no source position the line starts with the program's name.
  const std::string report = formatErrorReport(IOError("cannot open: gone.clj", ENOENT), LoadedSource{}, false);
  EXPECT_EQ(report,
            "pellux: error: cannot open: gone.clj (No such file or directory)\n"
            "Error: unhandled exception: cannot open: gone.clj [IOError]\n");
}

TEST(ErrorReport, ColourOnlyWhenAsked) {
  const LoadedSource source = sourceOf(")");
  const ReaderError error("Empty token at position 0", 0);
  // Searching for the escape byte covers every colour sequence, not just the one expected below.
  EXPECT_EQ(formatErrorReport(error, source, false).find('\x1b'), std::string::npos);
  const std::string coloured = formatErrorReport(error, source, true);
  EXPECT_NE(coloured.find("\x1b[1;31merror: \x1b[0m"), std::string::npos);
  // The last line is the same with colour on, so whatever matches it need not know about escape
  // sequences.
  EXPECT_EQ(lastLine(coloured), "Error: unhandled exception: Empty token at position 0 [ReaderError]");
}

// With neither an offset nor a system error code there is nothing to put in a first line, for an
// IOError as much as for an EmitterError.
TEST(ErrorReport, ErrorsWithoutPositionGiveTheFixedLineAlone) {
  EXPECT_EQ(formatErrorReport(EmitterError("Maps not yet supported in emitter"), LoadedSource{}, false),
            "Error: unhandled exception: Maps not yet supported in emitter [EmitterError]\n");
  EXPECT_EQ(formatErrorReport(IOError("cannot write string to file"), LoadedSource{}, false),
            "Error: unhandled exception: cannot write string to file [IOError]\n");
}

}  // namespace
}  // namespace pellux
