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
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pellux::faithful {

// The readable, valid identifier a Clojure name suggests, before it is made
// unique: words of letters and digits joined by single underscores.
std::string nimCandidate(std::string_view name);

// The form under which Nim compares two identifiers.
std::string nimNormalised(std::string_view identifier);

class NimNames {
 public:
  NimNames();
  // A new identifier for a Clojure name (or for an internal name such as
  // "tmp"), distinct from every one given before.
  std::string fresh(std::string_view name);

 private:
  std::string claim(std::string candidate);

  std::unordered_set<std::string> taken_;            // normalised forms
  std::unordered_map<std::string, int> nextSuffix_;  // per normalised candidate
};

}  // namespace pellux::faithful
