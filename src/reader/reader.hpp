// Turns source text into the sequence of top-level forms it contains, in
// one of two syntaxes over the same values, cursor and errors:
//
// - the reference syntax of `read`, `compile` and `run` (readAll,
//   FormReader; reference_syntax.cpp), a small subset of Clojure's, which
//   works on single bytes (no encoding is decoded);
// - Clojure 1.11's syntax for `build` and `exec` (readClojure,
//   ClojureFormReader; clojure_syntax.cpp and the files it names).
//
// Both keep the byte offset where each value starts, and raise ReaderError
// (or, in the reference syntax, ValueError) with the offset the failure
// concerns. Nesting is bounded, so no input can exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    TextCursor cursor;
    CljArena* arena = nullptr;
    Nesting nesting;
    ItemStack items;
  };

 private:
  State state_;
};

// Clojure's reader reads as it does with the values of a freshly started
// `clojure` loading a file: in namespace `user` until an `ns` or `in-ns`
// form changes it, symbols inside syntax-quote resolved against clojure.core
// and the aliases and refers that the file's `ns` and `require` forms make.
// It makes the kinds only Clojure's syntax has (sets, characters, big
// numbers, ratios, regexes) and maps. Metadata (`^...`) is read, checked and
// dropped. Every error is a ReaderError with Clojure's message and the
// offset of the construct, or of the part of it, that fails.
struct ClojureReadOptions {
  // Whether `#?` and `#?@` read (a .cljc file), taking the :clj branch or
  // else the :default one; in a .clj file they are an error.
  bool readerConditionals = false;
};

// The reading options of a source file, by its extension.
ClojureReadOptions clojureReadOptionsFor(std::string_view path);

// Reads the top-level forms of a text one at a time into a caller's arena,
// as FormReader does. The text must outlive the forms.
class ClojureFormReader {
 public:
  ClojureFormReader(std::string_view text, CljArena& arena, ClojureReadOptions options = {});
  ~ClojureFormReader();
  ClojureFormReader(const ClojureFormReader&) = delete;
  ClojureFormReader& operator=(const ClojureFormReader&) = delete;

  // Skips whitespace, comments and what reads as nothing (`#_ form`, a
  // reader conditional without a branch for Clojure); true when no form is
  // left.
  bool atEnd();
  // The next top-level form; call only when atEnd() is false.
  CljVal next();
  // The offset of the next unread byte.
  std::size_t position() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Every top-level form of a text, with the arena that holds their data.
ReadResult readClojure(std::string_view text, ClojureReadOptions options = {});
ReadResult readClojure(std::string&& text, ClojureReadOptions options = {}) = delete;

}  // namespace pellux
