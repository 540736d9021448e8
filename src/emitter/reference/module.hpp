// Assembles the generated module: the fixed header, the definitions at the top
// level, then the main block holding every other top-level form.
//
// The module is built one top-level form at a time, so that a caller can drop
// each form's tree as soon as it has been emitted. When addForm throws, the
// module is unfinished and must not be used further.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emitter/reference/output.hpp"
#include "types/types.hpp"

namespace pellux {

class ReferenceEmitter {
 public:
  // Room for about this many bytes of module text, to spare regrowing.
  void reserve(std::size_t bytes);
  // `isLast` tells whether this is the program's final top-level form.
  void addForm(const CljVal& form, bool isLast);
  // The module text as consecutive pieces, valid until the emitter changes,
  // so that a caller can write it without joining it first.
  std::vector<std::string_view> pieces() const;
  // The whole module text in one string.
  std::string finish() const;

 private:
  Output definitions_;
  Output mainBody_;
};

// The whole module text for a sequence of top-level forms.
std::string emitProgram(std::span<const CljVal> forms);

}  // namespace pellux
