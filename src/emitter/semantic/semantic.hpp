// The semantic translation: Clojure forms into a Nim module that means what
// the program means, built on the runtime module `pellux_runtime`.
//
// The module imports the runtime, forward-declares one procedure per `defn`
// whose name is defined once, keeps every other top-level name in a module
// variable (so a redefinition is seen everywhere, as a Clojure var is), and
// runs the top-level forms in order inside `programBody`, which it hands to
// `rtRunProgram`. Each operation that can fail at run time receives the
// position of its form as one integer (line * 65536 + column).
//
// Translation needs two passes over the top-level forms: `survey` every form
// in order first (it notes which names are defined more than once or
// declared), then `addForm` each again in the same order. Errors are EmitterError with the offset of the
// offending form; the emitter keeps no reference to a form after the call
// that received it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emitter/semantic/macros/expander.hpp"
#include "types/types.hpp"

namespace pellux {

namespace semantic {
struct Translation;
}

class SemanticEmitter {
 public:
  // `sourcePath` is what run-time errors name; `sourceText` gives the lines
  // and columns of the forms' offsets and must outlive the emitter.
  SemanticEmitter(std::string_view sourcePath, std::string_view sourceText);
  ~SemanticEmitter();
  SemanticEmitter(const SemanticEmitter&) = delete;
  SemanticEmitter& operator=(const SemanticEmitter&) = delete;

  void survey(const CljVal& form);
  // `isLast` is unused: every form's value is dropped alike.
  void addForm(const CljVal& form, bool isLast = false);
  // Room for about this many bytes of module text, to spare regrowing.
  void reserve(std::size_t bytes);
  // The module text as consecutive pieces, valid until the emitter changes,
  // so that a caller can write it without joining it first.
  std::vector<std::string_view> pieces();
  // The whole module text.
  std::string finish();

 private:
  std::unique_ptr<semantic::Translation> translation_;
  // The forms that expansion makes live here for one top-level form.
  CljArena arena_;
  macros::MacroExpander expander_;
};

}  // namespace pellux
