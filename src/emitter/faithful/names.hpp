// Nim identifiers for the names of a Clojure program in the faithful
// translation.
//
// Nim compares identifiers style-insensitively: the first character exactly,
// the rest without case and without underscores, so `fooBar`, `foo_bar` and
// `foobar` are one name. Every identifier the translation writes comes from
// one NimNames, which turns a Clojure name into a readable candidate (`c->f`
// is `c_to_f`, `even?` is `even_p`) and then makes it distinct, under Nim's
// rule, from every identifier handed out before, from Nim's keywords, from
// the few system names the generated code relies on, and from anything that
// starts with "rt" (the runtime's names). The same sequence of requests
// always gives the same identifiers.
//
// Names of the module (procedures, variables) are distinct from all others.
// Names local to a procedure need only be distinct within it and from the
// module's, so each procedure starts a fresh local scope; that keeps the
// tables small however long the program is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emitter/faithful/name_table.hpp"

namespace pellux::faithful {

// The readable, valid identifier a Clojure name suggests, before it is made
// unique: words of letters and digits joined by single underscores.
std::string nimCandidate(std::string_view name);
void appendNimCandidate(std::string& out, std::string_view name);

// The form under which Nim compares two identifiers.
std::string nimNormalised(std::string_view identifier);
void appendNimNormalised(std::string& out, std::string_view identifier);

// A long program's translation can also go in parts, each on a NimNames
// of its own that takes the module names claimed in order beforehand from a
// base: a part sees a base name from the position of the definition that
// claimed it (see setPosition), and claims its own module names on top.
// Everything a part's names depend on beyond that is the module names the
// base did not have, so a part notes each name it found free in the module
// (logMisses): its names were right exactly when none of those was claimed
// by a part before it.
class NimNames {
 public:
  NimNames();
  explicit NimNames(const NimNames* base);
  // A new module-level identifier for a Clojure name.
  std::string global(std::string_view name);
  // A new identifier in the current procedure for a Clojure name (or an
  // internal name such as "tmp").
  std::string local(std::string_view name);
  // Starts the locals of another procedure.
  void newProcedure();
  // Room for about this many module-level names.
  void reserve(std::size_t count);
  // Where the translation stands among the program's definitions: a module
  // name claimed at a position is seen from the next one on.
  void setPosition(std::uint32_t position) { position_ = position; }
  // From now on, the hash of each name found free in the module goes to
  // `misses`.
  void logMisses(std::vector<std::uint32_t>* misses) { misses_ = misses; }
  // A module name claimed elsewhere, given in Nim's compared form.
  void takeModuleName(std::string_view normal);
  // The compared form of the identifier handed out last.
  std::string_view lastNormal() const { return normal_; }

 private:
  struct Scope {
    NameTable taken;              // normalised forms
    NameTable suffixed;           // normalised candidates that needed a number
    std::vector<int> nextSuffix;  // per entry of `suffixed`
  };
  // Makes `candidate_` unique in `into`; `normal_` is scratch.
  std::string claim(Scope& into);
  bool isTaken(std::string_view normal, std::uint32_t hash) const;
  void take(std::string_view normal, std::uint32_t hash, Scope& into);
  // One bit per position of a small array for each module name, so that
  // most local names, which no module name matches, are cleared without a
  // look into the module's large table.
  bool mayBeModuleName(std::uint32_t hash) const;
  void noteModuleName(std::uint32_t hash);
  std::vector<std::uint64_t> moduleFilter_;

  Scope module_;
  Scope locals_;
  // Per entry of module_.taken: the position from which it is seen.
  std::vector<std::uint32_t> visibleFrom_;
  std::uint32_t position_ = 0;
  const NimNames* base_ = nullptr;
  std::vector<std::uint32_t>* misses_ = nullptr;
  // Reused for every request, so that only the identifier handed out is a
  // new string.
  std::string candidate_;
  std::string normal_;
};

}  // namespace pellux::faithful
