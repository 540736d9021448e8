// The one buffer a whole emission writes into, with trimmed regions.
//
// Several rules place a sub-form's text stripped of surrounding whitespace,
// sometimes behind a word ("discard ") that depends on how the stripped text
// begins. Stripping or prefixing after the fact would move the sub-form's
// whole text, and with nested `let`s that is quadratic in the depth. Instead
// the buffer is told before the sub-form is written: it drops the leading
// whitespace as it arrives, holds back the first few bytes until it can tell
// whether one of the given beginnings is there, writes the word or not, and
// afterwards trims only the trailing whitespace, which is at the end anyway.
//
// Invariant: a trimmed region only begins while no region is undecided, i.e.
// while the buffer passes text through unfiltered. A region inside another is
// always opened by a `let` after it has written "block:", and those bytes have
// already decided any region around it. Debug builds assert it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pellux {

class Output {
 public:
  explicit Output(std::string& buffer) : buffer_(buffer) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void put(std::string_view text) {
    if (mode_ == Mode::plain) {
      buffer_.append(text);
    } else {
      putFiltered(text);
    }
  }
  void put(char c) { put(std::string_view(&c, 1)); }

  // The indentation prefix of a level: two spaces per level.
  void putIndent(int level);

  // Text produced by one of the shared appenders; it goes straight into the
  // buffer unless a region is still looking at its first bytes.
  template <typename Append>
  void putWith(Append append) {
    if (mode_ == Mode::plain) {
      append(buffer_);
    } else {
      std::string scratch;
      append(scratch);
      putFiltered(scratch);
    }
  }

  // What follows, up to endTrimmed(), is placed without surrounding whitespace.
  void beginTrimmed();
  // As beginTrimmed(), and `fallback` goes in front of the stripped text unless
  // it begins with one of `beginnings`. None of `beginnings` may be a prefix of
  // another.
  void beginTrimmed(std::span<const std::string_view> beginnings, std::string_view fallback);
  void endTrimmed();

 private:
  enum class Mode { plain, dropLeading, deciding };

  void putFiltered(std::string_view text);
  void feed(char c);
  void settle(bool found);

  std::string& buffer_;
  Mode mode_ = Mode::plain;
  bool decides_ = false;
  std::span<const std::string_view> beginnings_;
  std::string_view fallback_;
  std::size_t contentStart_ = 0;  // trailing trimming stops here
  std::string pending_;           // held-back first bytes of a deciding region
  bool waitingForMore_ = false;
};

}  // namespace pellux
