// Assembles the generated module: the fixed header, the definitions at the top
// level, then the main block holding every other top-level form.
//
// The module is built one top-level form at a time, so that a caller can drop
// each form's tree as soon as it has been emitted. When addForm throws, the
// module is unfinished and must not be used further.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emitter/output.hpp"
#include "types/jobs.hpp"
#include "types/types.hpp"

namespace pellux {

class ModuleEmitter {
 public:
  // Room for about this many bytes of module text, to spare regrowing.
  void reserve(std::size_t bytes);
  // Where a very long top-level vector may emit its items in pieces on
  // several threads (nullptr: nowhere); the text is the same.
  void share(const Concurrency* concurrency) { concurrency_ = concurrency; }
  // `isLast` tells whether this is the program's final top-level form.
  void addForm(const CljVal& form, bool isLast);
  // The whole module text in one string.
  std::string finish() const;

  // The text of the definitions and of the main block's entries so far.
  std::string_view definitionsText() const { return definitions_.text(); }
  std::string_view mainBodyText() const { return mainBody_.text(); }

 private:
  // A main-block entry's text at level 2, a vector's items in pieces where
  // they may be.
  void emitEntry(Output& out, const CljVal& form) const;

  Output definitions_;
  Output mainBody_;
  const Concurrency* concurrency_ = nullptr;
};

// The module text of a program whose consecutive parts were emitted by
// separate emitters, in order, as pieces that point into them.
std::vector<std::string_view> modulePieces(std::span<const ModuleEmitter* const> parts);

// The whole module text for a sequence of top-level forms.
std::string emitProgram(std::span<const CljVal> forms);

}  // namespace pellux
