// Turns source text into the sequence of top-level forms it contains.
//
// The reader works on single bytes (no encoding is decoded), keeps the byte
// offset where each value starts, and raises ReaderError or ValueError with
// the offset the failure concerns. Nesting of lists, vectors and quote
// shorthands is bounded, so no input can exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "types/buffer.hpp"
#include "types/jobs.hpp"
#include "types/types.hpp"

namespace pellux {

// Deepest nesting of lists, vectors and quote shorthands that reads; one level
// deeper is a ReaderError.
inline constexpr int maxNestingDepth = 1000;

// Whether a byte may appear in a symbol.
bool isSymChar(unsigned char byte);

// Whether a form can begin with the byte: neither whitespace, nor a comment,
// nor a closing bracket. A text or a long sequence read in parts is cut
// before such a byte.
bool canBeginForm(char byte);

// Raises the ReaderError of a text too large to read (4 GiB or more), which
// every reading of it raises first.
void refuseOversizedText(std::string_view text);

// The top-level forms of a text, in source order, with the arena that holds
// their data. Names and strings that read unchanged are views of the text,
// so the text must outlive the forms.
struct ReadResult {
  CljArena arena;
  std::vector<CljVal> forms;
};

ReadResult readAll(std::string_view text);
// A temporary text would die before the forms that point into it.
ReadResult readAll(std::string&& text) = delete;
inline ReadResult readAll(const char* text) { return readAll(std::string_view(text)); }

// What a reader with a limit raises when a form goes past it.
struct ReadPastLimit {};

// Reads the top-level forms of a text one at a time into a caller's arena, so
// that the caller may use and drop each form before the next is read. The
// text must outlive the forms, as for readAll.
class FormReader {
 public:
  // Reading starts at byte `start` of the text, which must be where a
  // top-level form or the whitespace before one begins; offsets still count
  // from the start of the whole text. A form whose reading would hold
  // values from beyond byte `limit` (an element there, or a string with
  // escapes ending there) raises ReadPastLimit instead; everything before
  // that reads exactly as without a limit. With `concurrency`, a very long
  // top-level list or vector reads in pieces on several threads (see
  // readSequence), with the same values, offsets and errors.
  FormReader(std::string_view text, CljArena& arena, std::size_t start = 0, std::size_t limit = SIZE_MAX,
             const Concurrency* concurrency = nullptr);

  // Skips whitespace and comments; true when no form is left.
  bool atEnd();
  // The next top-level form; call only when atEnd() is false.
  CljVal next();
  // The offset of the next unread byte: after atEnd(), where the next form
  // starts, or the text's length.
  std::size_t position() const;

  // State shared by the reading operations of one text.
  struct State {
    const char* begin = nullptr;  // the text
    const char* end = nullptr;
    const char* cursor = nullptr;  // the next unread byte
    const char* limit = nullptr;   // see the constructor
    CljArena* arena = nullptr;
    const Concurrency* concurrency = nullptr;  // none where nothing is shared
    int depth = 0;
    // Elements of the lists still open, innermost last; a vector of a million
    // numbers puts them all here at once.
    std::vector<CljVal, LargePageAllocator<CljVal>> pending;
  };

 private:
  State state_;
};

}  // namespace pellux
