// The one buffer a whole emission writes into, with trimmed regions.
//
// Text is stored through a plain pointer into a TextBuffer, whose storage is
// never initialised beforehand: a writer makes room for the most it may
// store, then stores bytes and moves the end. So a generous room costs
// nothing but address space, and the pages really written are the only ones
// touched.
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
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "types/buffer.hpp"

namespace pellux {

class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Room for about this many bytes in all, to spare regrowing.
  void reserve(std::size_t bytes) { buffer_.reserve(bytes); }

  void put(std::string_view text) {
    if (mode_ != Mode::plain) [[unlikely]] {
      putFiltered(text);
      return;
    }
    buffer_.put(text);
  }
  void put(char c) {
    if (mode_ != Mode::plain) [[unlikely]] {
      putFiltered(std::string_view(&c, 1));
      return;
    }
    buffer_.put(c);
  }

  // The indentation prefix of a level: two spaces per level.
  void putIndent(int level) {
    if (level <= 0) return;
    const std::size_t width = 2 * static_cast<std::size_t>(level);
    if (mode_ != Mode::plain) [[unlikely]] {
      putIndentFiltered(width);
      return;
    }
    putSpaces(width);
  }

  // Text that `append`(TextBuffer&) appends to the buffer it is given: the
  // module's own, unless a region is still looking at its first bytes.
  template <typename Append>
  void putAppended(Append append) {
    if (mode_ != Mode::plain) [[unlikely]] {
      // Only the first bytes of a region come here; they are stored aside
      // and then filtered in.
      scratch_.clear();
      append(scratch_);
      putFiltered(scratch_.view());
      return;
    }
    append(buffer_);
  }

  // Text stored by `write`(char* at), which may store into the `most` bytes
  // from `at` on and returns the end of the text it wrote.
  template <typename Write>
  void putWritten(std::size_t most, Write write) {
    putAppended([&](TextBuffer& buffer) { buffer.advance(write(buffer.room(most))); });
  }

  // What follows, up to endTrimmed(), is placed without surrounding whitespace.
  void beginTrimmed();
  // As beginTrimmed(), and `fallback` goes in front of the stripped text unless
  // it begins with one of `beginnings`: fewer than 32 texts, none empty and
  // none a prefix of another.
  void beginTrimmed(std::span<const std::string_view> beginnings, std::string_view fallback);
  void endTrimmed();

  // Everything written so far; valid until the next write.
  std::string_view text() const { return buffer_.view(); }

 private:
  enum class Mode { plain, dropLeading, deciding };

  void putSpaces(std::size_t count) {
    // Whole blocks of spaces, the last one reaching past the indentation into
    // the room asked for; what lies past the end is overwritten later.
    static constexpr std::size_t block = 32;
    static constexpr char spaces[block + 1] = "                                ";
    char* const at = buffer_.room(count + block);
    for (std::size_t i = 0; i < count; i += block) std::memcpy(at + i, spaces, block);
    buffer_.advance(at + count);
  }

  void putFiltered(std::string_view text);
  void putIndentFiltered(std::size_t width);
  std::size_t decideAtOnce(std::string_view text, std::size_t from);
  void feed(char c);
  void settle(bool found);

  TextBuffer buffer_;
  TextBuffer scratch_;

  Mode mode_ = Mode::plain;
  bool decides_ = false;
  std::span<const std::string_view> beginnings_;
  std::string_view fallback_;
  std::size_t contentStart_ = 0;  // trailing trimming stops here
  std::string pending_;           // held-back first bytes of a deciding region
  bool waitingForMore_ = false;
  std::uint32_t possible_ = 0;  // the beginnings that the held-back bytes fit, one bit each
};

}  // namespace pellux
