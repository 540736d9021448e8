// Nim identifiers for the names of a Clojure program in the semantic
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

#include "emitter/semantic/name_table.hpp"

namespace pellux::semantic {

// The readable, valid identifier a Clojure name suggests, before it is made
// unique: words of letters and digits joined by single underscores.
void appendNimCandidate(std::string& out, std::string_view name);

// The form under which Nim compares two identifiers.
std::string nimNormalised(std::string_view identifier);
void appendNimNormalised(std::string& out, std::string_view identifier);

class NimNames {
 public:
  NimNames();
  // A new module-level identifier for a Clojure name.
  std::string global(std::string_view name);
  // A new identifier in the current procedure for a Clojure name (or an
  // internal name such as "tmp").
  std::string local(std::string_view name);
  // Starts the locals of another procedure.
  void newProcedure();
  // Room for about this many module-level names.
  void reserve(std::size_t count);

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

  Scope module_;
  Scope locals_;
  // Reused for every request, so that only the identifier handed out is a
  // new string.
  std::string candidate_;
  std::string normal_;
};

}  // namespace pellux::semantic
