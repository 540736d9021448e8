// The reader of `build` and `exec`: Clojure 1.11's source syntax, read
// into the same values as the reference reader's, with the kinds that only
// Clojure's syntax makes (sets, characters, big numbers, ratios, regexes).
//
// It reads as Clojure's reader does with the values of a freshly started
// `clojure` loading a file: in namespace `user` until an `ns` or `in-ns`
// form changes it, symbols inside syntax-quote resolved against clojure.core
// and the aliases and refers that the file's `ns` and `require` forms make.
// Metadata (`^...`) is read, checked and dropped. Every error is a
// ReaderError with Clojure's message and the offset of the construct, or of
// the part of it, that fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "reader/reader.hpp"
#include "types/types.hpp"

namespace pellux {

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
