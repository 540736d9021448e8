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

#include "reader/cursor.hpp"
#include "types/buffer.hpp"
#include "types/types.hpp"

namespace pellux {

// Whether a byte may appear in a symbol.
bool isSymChar(unsigned char byte);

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

// Reads the top-level forms of a text one at a time into a caller's arena, so
// that the caller may use and drop each form before the next is read. The
// text must outlive the forms, as for readAll.
class FormReader {
 public:
  FormReader(std::string_view text, CljArena& arena);

  // Skips whitespace and comments; true when no form is left.
  bool atEnd();
  // The next top-level form; call only when atEnd() is false.
  CljVal next();

  // State shared by the reading operations of one text.
  struct State {
    const char* begin = nullptr;  // the text
    const char* end = nullptr;
    const char* cursor = nullptr;  // the next unread byte
    CljArena* arena = nullptr;
    int depth = 0;
    // Elements of the lists still open, innermost last; a vector of a million
    // numbers puts them all here at once.
    std::vector<CljVal, LargePageAllocator<CljVal>> pending;
  };

 private:
  State state_;
};

}  // namespace pellux
