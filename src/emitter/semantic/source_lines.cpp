#include "emitter/semantic/source_lines.hpp"

#include <algorithm>
#include <cstring>

#include "text/lines.hpp"
#include "text/number_text.hpp"

namespace pellux::semantic {

SourceLines::SourceLines(std::string_view text) : text_(text) { starts_.push_back(0); }

void SourceLines::scanPast(std::size_t target) const {
  while (scanned_ <= target && scanned_ < text_.size()) {
    const std::size_t end = lineEndAt(text_, scanned_);
    if (end == text_.size()) {
      scanned_ = end;
      return;
    }
    scanned_ = nextLineStart(text_, end);
    starts_.push_back(scanned_);
  }
}

std::size_t SourceLines::lineNumberIndex(std::uint64_t offset) const {
  const std::size_t target = offset < text_.size() ? static_cast<std::size_t>(offset) : text_.size();
  scanPast(target);
  // Forms come in source order, so the line asked for is nearly always the
  // last one found or the next; a search only when it is not.
  for (std::size_t index = lastFound_; index < lastFound_ + 2 && index < starts_.size(); ++index) {
    if (starts_[index] <= target && (index + 1 == starts_.size() || starts_[index + 1] > target)) {
      lastFound_ = index;
      return index;
    }
  }
  // The last line start at or before the target.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), target);
  lastFound_ = static_cast<std::size_t>(after - starts_.begin()) - 1;
  return lastFound_;
}

std::uint64_t SourceLines::line(std::uint64_t offset) const { return lineNumberIndex(offset) + 1; }

std::uint64_t SourceLines::positionCode(std::uint64_t offset) const {
  const std::size_t index = lineNumberIndex(offset);
  const std::size_t target = offset < text_.size() ? static_cast<std::size_t>(offset) : text_.size();
  const std::uint64_t line = index + 1;
  const std::uint64_t column = target - starts_[index] + 1;
  if (line < 32768 && column < 65536) return line * 65536 + column;
  return line << 32 | column;
}

void appendNimPosition(std::string& out, std::uint64_t code) {
  // A literal above the 32-bit range is nim's int64, which an RtPos (int)
  // parameter does not take without a conversion.
  const bool wide = code > 0x7FFFFFFF;
  if (wide) out += "RtPos(";
  appendIntText(out, static_cast<std::int64_t>(code));
  if (wide) out += ')';
}

void SourceLines::appendCommentText(std::string& out, std::uint64_t offset) const {
  constexpr std::size_t longest = 60;
  // Start at the form (a line can hold several top-level forms); the form
  // starts on its line, so the line's end is at or after it.
  const std::size_t target = offset < text_.size() ? static_cast<std::size_t>(offset) : text_.size();
  // Gathered in a small buffer and appended once, but for a long run of
  // UTF-8 continuation bytes at the cut, which are all kept.
  char piece[longest + 8];
  std::size_t length = 0;
  std::size_t written = 0;
  const std::size_t start = out.size();
  const std::size_t lineEnd = lineEndAt(text_, target);
  for (std::size_t i = target; i < lineEnd; ++i) {
    const auto byte = static_cast<unsigned char>(text_[i]);
    if (length + 4 > sizeof piece) {
      out.append(piece, length);
      length = 0;
    }
    if (written >= longest && (byte & 0xC0) != 0x80) {
      std::memcpy(piece + length, " ...", 4);
      length += 4;
      break;
    }
    piece[length++] = (byte < 0x20 || byte == 0x7F) ? ' ' : static_cast<char>(byte);
    ++written;
  }
  out.append(piece, length);
  while (out.size() > start && out.back() == ' ') out.pop_back();
}

}  // namespace pellux::semantic
