// The one buffer a whole emission writes into, with trimmed regions.
//
// Text is stored through a plain pointer into storage that is never
// initialised beforehand: a writer makes room for the most it may store, then
// stores bytes and moves the end. So a generous room costs nothing but
// address space, and the pages really written are the only ones touched.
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
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace pellux {

class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Room for about this many bytes in all, to spare regrowing.
  void reserve(std::size_t bytes);

  void put(std::string_view text) {
    if (mode_ != Mode::plain) [[unlikely]] {
      putFiltered(text);
      return;
    }
    char* at = room(text.size());
    // An empty view may have no data pointer, which memcpy must not be given.
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    end_ = at + text.size();
  }
  void put(char c) {
    if (mode_ != Mode::plain) [[unlikely]] {
      putFiltered(std::string_view(&c, 1));
      return;
    }
    *room(1) = c;
    ++end_;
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

  // Text stored by `write`(char* at), which stores at most `most` bytes from
  // `at` on and returns the end of what it stored.
  template <typename Write>
  void putWith(std::size_t most, Write write) {
    if (mode_ != Mode::plain) [[unlikely]] {
      putFilteredWith(most, write);
      return;
    }
    end_ = write(room(most));
  }

  // What follows, up to endTrimmed(), is placed without surrounding whitespace.
  void beginTrimmed();
  // As beginTrimmed(), and `fallback` goes in front of the stripped text unless
  // it begins with one of `beginnings`: fewer than 32 texts, none empty and
  // none a prefix of another.
  void beginTrimmed(std::span<const std::string_view> beginnings, std::string_view fallback);
  void endTrimmed();

  // Everything written so far; valid until the next write.
  std::string_view text() const { return {storage_.get(), static_cast<std::size_t>(end_ - storage_.get())}; }

 private:
  enum class Mode { plain, dropLeading, deciding };

  // Where `bytes` more bytes can go.
  char* room(std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(limit_ - end_)) [[unlikely]] grow(bytes);
    return end_;
  }
  void grow(std::size_t bytes);

  void putSpaces(std::size_t count) {
    // Whole blocks of spaces, the last one reaching past the indentation into
    // the room asked for; what lies past the end is overwritten later.
    static constexpr std::size_t block = 32;
    static constexpr char spaces[block + 1] = "                                ";
    char* at = room(count + block);
    for (std::size_t i = 0; i < count; i += block) std::memcpy(at + i, spaces, block);
    end_ = at + count;
  }

  void putFiltered(std::string_view text);
  void putIndentFiltered(std::size_t width);
  template <typename Write>
  void putFilteredWith(std::size_t most, Write write) {
    // Only the first bytes of a region come here; they are stored aside and
    // then filtered in.
    char* const at = scratch(most);
    putFiltered(std::string_view(at, static_cast<std::size_t>(write(at) - at)));
  }
  char* scratch(std::size_t bytes);
  void feed(char c);
  void settle(bool found);

  std::unique_ptr<char[]> storage_;
  char* end_ = nullptr;
  char* limit_ = nullptr;
  std::unique_ptr<char[]> scratch_;
  std::size_t scratchSize_ = 0;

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
