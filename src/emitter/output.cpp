// The trimmed regions of the emission buffer: dropping leading whitespace,
// deciding on a word in front, trimming trailing whitespace.
#include "emitter/output.hpp"

#include <cassert>

namespace pellux {

namespace {

// The bytes that stripping removes from either end of a text.
constexpr bool isStripSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Indentation is copied from a run of spaces rather than filled byte by byte.
void appendSpaces(std::string& out, std::size_t count) {
  static constexpr std::string_view spaces =
      "                                                                "
      "                                                                ";
  if (count <= spaces.size()) {
    out.append(spaces.data(), count);
    return;
  }
  while (count > spaces.size()) {
    out.append(spaces);
    count -= spaces.size();
  }
  out.append(spaces.data(), count);
}

}  // namespace

void Output::putIndent(int level) {
  if (level <= 0) return;
  const std::size_t width = 2 * static_cast<std::size_t>(level);
  if (mode_ == Mode::plain) {
    appendSpaces(buffer_, width);
  } else if (mode_ == Mode::deciding) {
    std::size_t fed = 0;
    while (fed < width && mode_ == Mode::deciding) {
      feed(' ');
      ++fed;
    }
    appendSpaces(buffer_, width - fed);
  }
  // While leading whitespace is dropped, an indentation is dropped whole.
}

void Output::beginTrimmed() {
  assert(mode_ == Mode::plain && "a trimmed region begins inside an undecided one");
  mode_ = Mode::dropLeading;
  decides_ = false;
  contentStart_ = buffer_.size();
}

void Output::beginTrimmed(std::span<const std::string_view> beginnings, std::string_view fallback) {
  assert(mode_ == Mode::plain && "a trimmed region begins inside an undecided one");
  mode_ = Mode::dropLeading;
  decides_ = true;
  beginnings_ = beginnings;
  fallback_ = fallback;
}

void Output::endTrimmed() {
  // Still undecided at the end means no beginning was found: an empty text,
  // a part of a beginning, or a beginning that ends in a space with nothing
  // after it but whitespace, which stripping removes.
  if (decides_ && mode_ != Mode::plain) settle(false);
  mode_ = Mode::plain;
  while (buffer_.size() > contentStart_ && isStripSpace(buffer_.back())) buffer_.pop_back();
}

void Output::putFiltered(std::string_view text) {
  std::size_t i = 0;
  if (mode_ == Mode::dropLeading) {
    while (i < text.size() && isStripSpace(text[i])) ++i;
    if (i == text.size()) return;
    mode_ = decides_ ? Mode::deciding : Mode::plain;
    pending_.clear();
    waitingForMore_ = false;
  }
  while (i < text.size() && mode_ == Mode::deciding) feed(text[i++]);
  if (i < text.size()) buffer_.append(text.substr(i));
}

// One more byte of an undecided region's stripped text.
void Output::feed(char c) {
  pending_ += c;
  if (waitingForMore_) {
    if (!isStripSpace(c)) settle(true);
    return;
  }
  bool possible = false;
  for (std::string_view beginning : beginnings_) {
    if (pending_ == beginning) {
      // A beginning that ends in a space only counts when something other
      // than whitespace follows it, since stripping would cut that space.
      if (isStripSpace(beginning.back())) {
        waitingForMore_ = true;
      } else {
        settle(true);
      }
      return;
    }
    if (beginning.starts_with(pending_)) possible = true;
  }
  if (!possible) settle(false);
}

void Output::settle(bool found) {
  if (!found) buffer_.append(fallback_);
  contentStart_ = buffer_.size();
  buffer_.append(pending_);
  pending_.clear();
  mode_ = Mode::plain;
}

}  // namespace pellux
