// The faithful translation: Clojure forms into a Nim module that means what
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
// declared), or `surveyText` the whole text at once, then `addForm` each
// again in the same order, or hand the forms to parts (FaithfulPart) that
// are joined in order. Errors are EmitterError with the offset of the
// offending form; the emitter keeps no reference to a form after the call
// that received it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "emitter/faithful/definitions.hpp"
#include "types/types.hpp"

namespace pellux {

class FaithfulPart;

// The function values that parts of a translation in parts named, in the
// text's order: what a part translated after them is told of them.
struct FaithfulClaims {
  struct Claim {
    std::uint32_t global;  // the name's index in the survey
    std::string ident;
    std::string normal;  // the identifier as Nim compares it
    std::uint32_t hash;  // of `normal`
  };
  std::vector<Claim> inOrder;
  std::unordered_map<std::uint32_t, std::size_t> byGlobal;  // index in inOrder
};

class FaithfulEmitter {
 public:
  // `sourcePath` is what run-time errors name; `sourceText` gives the lines
  // and columns of the forms' offsets and must outlive the emitter.
  FaithfulEmitter(std::string_view sourcePath, std::string_view sourceText);
  ~FaithfulEmitter();
  FaithfulEmitter(const FaithfulEmitter&) = delete;
  FaithfulEmitter& operator=(const FaithfulEmitter&) = delete;

  void survey(const CljVal& form);
  // The survey of every form of a text the reader reads whole, without
  // reading it into values; of another text, a survey whose translation
  // ends in the reader's error anyway.
  void surveyText(std::string_view text);
  // The survey from the definitions a scan of the text found, in order.
  void surveyDefinitions(std::span<const faithful::Definition> definitions);
  // `isLast` is unused: every form's value is dropped alike.
  void addForm(const CljVal& form, bool isLast = false);
  // Room for about this many bytes of module text, to spare regrowing.
  void reserve(std::size_t bytes);
  // The module text as consecutive pieces, valid until the emitter changes,
  // so that a caller can write it without joining it first.
  std::vector<std::string_view> pieces();
  // The whole module text.
  std::string finish();

  // A long program can be translated in parts, each on a thread of its own
  // (see FaithfulPart): after the survey, prepareParts claims the names of
  // the module's definitions; each part is prepared, translated from its
  // first form on, and then joined, in the text's order.
  void prepareParts();
  // The part knows what the survey found and, when given, the claims of the
  // parts before it.
  void preparePart(FaithfulPart& part, std::size_t bytes, const FaithfulClaims* before) const;
  // Whether the part translated as it would have after the claims `before`
  // (those it was prepared with, and more).
  bool fitsAfter(const FaithfulClaims& before, const FaithfulPart& part) const;
  // Adds the part's claims of names not claimed before.
  static void addClaims(FaithfulClaims& claims, const FaithfulPart& part);
  // Frees the text of a part that will not be joined (a part is a handle).
  static void dropText(const FaithfulPart& part);
  // `fits`: the part translated exactly as the translation in one go would
  // have, and is now the module's. `again`: it must be translated again,
  // prepared after the joined ones. `never`: the program must be translated
  // in one go.
  enum class PartFit { fits, again, never };
  PartFit join(const FaithfulPart& part);
  // The claims of the parts joined so far.
  const FaithfulClaims& joinedClaims() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// A stretch of consecutive top-level forms of a program, translated on its
// own for a FaithfulEmitter.
class FaithfulPart {
 public:
  void addForm(const CljVal& form, bool isLast = false);

 private:
  friend class FaithfulEmitter;
  std::shared_ptr<FaithfulEmitter::State> state_;
};

// Both passes over all forms of a text, and the module.
std::string emitFaithfulProgram(std::span<const CljVal> forms, std::string_view sourcePath,
                                std::string_view sourceText);

}  // namespace pellux
