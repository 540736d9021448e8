// The error report: the location of an error in its source, an excerpt of
// the source line with a caret under the column, and the fixed last line.
#include "pellux/report.hpp"

#include <cstring>

#include "types/printable.hpp"

namespace pellux {

namespace {

constexpr std::size_t windowRadius = 80;  // bytes shown on each side of the column in long lines

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

struct Style {
  bool colour;
  std::string_view on(std::string_view code) const { return colour ? code : ""; }
  std::string_view off() const { return colour ? "\x1b[0m" : ""; }
};

// The source line around the column, at most about 2 * windowRadius bytes,
// with a caret line under the column. Tabs are kept in the caret line so it
// lines up; a byte that printable() would escape (a control byte, or one
// that is not UTF-8) is shown as '?', and each character takes one column.
void appendSourceExcerpt(std::string& out, std::string_view text, const SourcePosition& where, std::size_t offset,
                         const Style& style) {
  std::size_t begin = where.lineStart;
  std::size_t end = where.lineEnd;
  const bool cutLeft = offset > begin + windowRadius;
  const bool cutRight = end > offset + windowRadius;
  if (cutLeft) {
    begin = offset - windowRadius;
    while (begin < offset && isContinuationByte(text[begin])) ++begin;
  }
  if (cutRight) {
    end = offset + windowRadius;
    while (end > offset && isContinuationByte(text[end])) --end;
  }
  std::string caret;
  if (cutLeft) {
    out += "...";
    caret += "   ";
  }
  const std::string_view shown = text.substr(0, end);
  for (std::size_t i = begin; i < end;) {
    const bool tab = text[i] == '\t';
    if (i < offset) caret += tab ? '\t' : ' ';
    const std::size_t length = tab ? 1 : printableLength(shown, i);
    if (length == 0) {
      out += '?';
      ++i;
      continue;
    }
    out.append(text.data() + i, length);
    i += length;
  }
  if (cutRight) out += "...";
  out += '\n';
  out += caret;
  out += style.on("\x1b[1;32m");
  out += '^';
  out += style.off();
  out += '\n';
}

}  // namespace

// "WHERE: error: MESSAGE", the place in bold and the word in red; the caller
// ends the line.
void appendHeading(std::string& out, const Style& style, std::string_view where, std::string_view message) {
  out += style.on("\x1b[1m");
  out += where;
  out += ": ";
  out += style.off();
  out += style.on("\x1b[1;31m");
  out += "error: ";
  out += style.off();
  out += message;
}

std::string formatErrorReport(const PelluxError& error, const LoadedSource& source, bool colour) {
  const Style style{colour};
  std::string out;
  const auto* ioError = dynamic_cast<const IOError*>(&error);
  // A message of the "errno: " form already carries the system's reason.
  const bool reasonToAdd =
      ioError && ioError->sysErrno() != 0 &&
      std::string_view(error.what()).find(std::strerror(ioError->sysErrno())) == std::string_view::npos;
  if (reasonToAdd) {
    appendHeading(out, style, "pellux", printable(error.what()));
    out += " (";
    out += std::strerror(ioError->sysErrno());
    out += ")\n";
  } else if (error.hasOffset() && source.loaded && error.offset() <= source.text.size()) {
    // Only a window around the column is shown, so the rest of a long line
    // (all 4 GiB of /dev/zero, at worst) is never scanned.
    const auto offset = static_cast<std::size_t>(error.offset());
    const std::string_view text = std::string_view(source.text).substr(0, offset + windowRadius + 1);
    const SourcePosition where = locateOffset(text, offset);
    appendHeading(out, style,
                  printable(source.path) + ':' + std::to_string(where.line) + ':' + std::to_string(where.column),
                  printable(error.what()));
    out += '\n';
    appendSourceExcerpt(out, text, where, offset, style);
  }
  out += "Error: unhandled exception: ";
  appendPrintable(out, error.what());
  out += " [";
  out += error.kind();
  out += "]\n";
  return out;
}

}  // namespace pellux
