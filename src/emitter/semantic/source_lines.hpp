// The lines of the source as the semantic translation points at them: in
// the position code each run-time operation receives, and in the comment
// that names each top-level form's line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellux::semantic {

// The position code, converted to the runtime's RtPos where the literal
// alone would not be one.
void appendNimPosition(std::string& out, std::uint64_t code);

// Source positions as the runtime takes them, line and column both from 1:
// line * 65536 + column while the line is below 32768 and the column below
// 65536, so that the code is short and fits 32 bits; else line * 2^32 +
// column, which is never below 2^32. The lines are those of the error report
// (text/lines.hpp). The line starts are found as far as
// the positions asked for reach, so the text is scanned once, alongside
// the translation.
class SourceLines {
 public:
  explicit SourceLines(std::string_view text);
  std::uint64_t line(std::uint64_t offset) const;
  std::uint64_t positionCode(std::uint64_t offset) const;
  // Appends the text of the line holding `offset`, shortened and with
  // control bytes replaced, for a comment.
  void appendCommentText(std::string& out, std::uint64_t offset) const;

 private:
  std::size_t lineNumberIndex(std::uint64_t offset) const;
  // Records every line start up to the first one past `target`.
  void scanPast(std::size_t target) const;

  std::string_view text_;
  mutable std::vector<std::size_t> starts_;
  mutable std::size_t scanned_ = 0;    // the last line start recorded, or the text's end
  mutable std::size_t lastFound_ = 0;  // where the last search ended
};

}  // namespace pellux::semantic
