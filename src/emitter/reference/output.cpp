// The emission buffer's trimmed regions: dropping leading whitespace,
// deciding on a word in front, trimming trailing whitespace.
#include "emitter/reference/output.hpp"

#include <algorithm>
#include <cassert>

#include "reader/byte_classes.hpp"

namespace pellux {

namespace {

// The bytes that stripping removes from either end of a text.
constexpr bool isStripSpace(char c) { return isWhitespace(c); }

}  // namespace

void Output::putIndentFiltered(std::size_t width) {
  if (mode_ == Mode::deciding) {
    std::size_t fed = 0;
    while (fed < width && mode_ == Mode::deciding && !waitingForMore_) {
      feed(' ');
      ++fed;
    }
    if (mode_ == Mode::deciding) {
      // Whitespace after a beginning is held back with it.
      pending_.append(width - fed, ' ');
      return;
    }
    putSpaces(width - fed);
  }
  // While leading whitespace is dropped, an indentation is dropped whole.
}

void Output::beginTrimmed() {
  assert(mode_ == Mode::plain && "a trimmed region begins inside an undecided one");
  mode_ = Mode::dropLeading;
  decides_ = false;
  contentStart_ = text().size();
}

void Output::beginTrimmed(std::span<const std::string_view> beginnings, std::string_view fallback) {
  assert(mode_ == Mode::plain && "a trimmed region begins inside an undecided one");
  assert(beginnings.size() < 32 && "one bit per beginning");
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
  const char* const start = buffer_.view().data() + contentStart_;
  char* end = buffer_.room(0);
  while (end > start && isStripSpace(end[-1])) --end;
  buffer_.advance(end);
}

void Output::putFiltered(std::string_view text) {
  std::size_t i = 0;
  if (mode_ == Mode::dropLeading) {
    while (i < text.size() && isStripSpace(text[i])) ++i;
    if (i == text.size()) return;
    mode_ = decides_ ? Mode::deciding : Mode::plain;
    pending_.clear();
    waitingForMore_ = false;
    possible_ = (std::uint32_t{1} << beginnings_.size()) - 1;
  }
  if (mode_ == Mode::deciding && pending_.empty()) i = decideAtOnce(text, i);
  while (i < text.size() && mode_ == Mode::deciding) {
    if (!waitingForMore_) {
      feed(text[i++]);
      continue;
    }
    // A beginning has been seen; whitespace after it is held back whole.
    const std::size_t start = i;
    while (i < text.size() && isStripSpace(text[i])) ++i;
    pending_.append(text, start, i - start);
    if (i < text.size()) settle(true);
  }
  if (i < text.size()) put(text.substr(i));
}

// The first bytes of a region's stripped text usually arrive together and
// settle the question at once: they begin with a beginning, or they fit none.
// Only a text that is a part of a beginning is left to be fed byte by byte.
// Returns how far `text` has been used.
std::size_t Output::decideAtOnce(std::string_view text, std::size_t from) {
  const std::string_view rest = text.substr(from);
  // Most texts fit no beginning from their first byte on.
  if (!rest.empty() && std::none_of(beginnings_.begin(), beginnings_.end(),
                                    [&](std::string_view beginning) { return beginning.front() == rest.front(); })) {
    settle(false);
    return from;
  }
  bool couldGrowInto = false;
  for (const std::string_view beginning : beginnings_) {
    if (rest.starts_with(beginning)) {
      pending_.assign(beginning);
      // A beginning that ends in a space waits for something that is not
      // whitespace, which the caller looks for.
      if (isStripSpace(beginning.back())) {
        waitingForMore_ = true;
      } else {
        settle(true);
      }
      return from + beginning.size();
    }
    if (beginning.starts_with(rest)) couldGrowInto = true;
  }
  if (!couldGrowInto) settle(false);
  return from;
}

// One more byte of an undecided region's stripped text. Only the new byte is
// compared, against the beginnings that the earlier bytes still fit.
void Output::feed(char c) {
  const std::size_t at = pending_.size();
  pending_ += c;
  if (waitingForMore_) {
    if (!isStripSpace(c)) settle(true);
    return;
  }
  std::uint32_t stillPossible = 0;
  for (std::size_t k = 0; k < beginnings_.size(); ++k) {
    const std::string_view beginning = beginnings_[k];
    if (!(possible_ >> k & 1) || beginning[at] != c) continue;
    if (at + 1 == beginning.size()) {
      // A beginning that ends in a space only counts when something other
      // than whitespace follows it, since stripping would cut that space.
      if (isStripSpace(c)) {
        waitingForMore_ = true;
      } else {
        settle(true);
      }
      return;
    }
    stillPossible |= std::uint32_t{1} << k;
  }
  possible_ = stillPossible;
  if (!stillPossible) settle(false);
}

void Output::settle(bool found) {
  mode_ = Mode::plain;
  if (!found) put(fallback_);
  contentStart_ = text().size();
  put(pending_);
  pending_.clear();
}

}  // namespace pellux
