// The emission buffer's storage, and its trimmed regions: dropping leading
// whitespace, deciding on a word in front, trimming trailing whitespace.
#include "emitter/output.hpp"

#include <algorithm>
#include <cassert>

#include "types/buffer.hpp"

namespace pellux {

namespace {

// The bytes that stripping removes from either end of a text.
constexpr bool isStripSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Fresh storage of `bytes` bytes, left uninitialised: only written bytes are
// ever read.
std::unique_ptr<char[]> uninitialised(std::size_t bytes) {
  std::unique_ptr<char[]> storage(new char[bytes]);
  adviseLargePages(storage.get(), bytes);
  return storage;
}

}  // namespace

void Output::reserve(std::size_t bytes) {
  const std::size_t size = text().size();
  if (bytes > size) (void)room(bytes - size);
}

void Output::grow(std::size_t bytes) {
  const std::size_t size = text().size();
  const std::size_t capacity = static_cast<std::size_t>(limit_ - storage_.get());
  const std::size_t wanted = std::max({size + bytes, 2 * capacity, std::size_t{4096}});
  std::unique_ptr<char[]> storage = uninitialised(wanted);
  if (size != 0) std::memcpy(storage.get(), storage_.get(), size);
  storage_ = std::move(storage);
  end_ = storage_.get() + size;
  limit_ = storage_.get() + wanted;
}

char* Output::scratch(std::size_t bytes) {
  if (bytes > scratchSize_) {
    scratchSize_ = std::max(bytes, 2 * scratchSize_);
    scratch_ = uninitialised(scratchSize_);
  }
  return scratch_.get();
}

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
  assert(beginnings.size() < 32);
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
  const char* const start = storage_.get() + contentStart_;
  while (end_ > start && isStripSpace(end_[-1])) --end_;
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
