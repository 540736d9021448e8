// What the reader knows of namespaces while it reads a file: the current
// one, and what each maps (aliases, referred vars, imported classes). Clojure
// reads and evaluates one top-level form at a time, so a form is read with
// what the forms before it declared; the reader follows the forms that
// change these (ns, in-ns, require, use, alias, import, refer-clojure and
// the definitions), without evaluating anything.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "types/types.hpp"

namespace pellux::clojure {

class NamespaceScope {
 public:
  NamespaceScope();

  std::string_view current() const { return current_; }
  // The namespace an alias of the current namespace stands for.
  std::optional<std::string> aliasTarget(std::string_view alias) const;
  // A symbol's text as syntax-quote writes it: clojure.core's vars as
  // clojure.core/NAME, classes by their full name, aliases replaced, other
  // bare names in the current namespace. Special forms, names with a dot
  // inside and method names (.foo) stay as they are.
  std::string resolveInSyntaxQuote(std::string_view symbol) const;
  // Follows what a top-level form declares, if it is one of the forms above.
  void noteTopLevelForm(const CljVal& form);

 private:
  struct Mappings {
    std::map<std::string, std::string, std::less<>> aliases;    // alias → namespace
    std::map<std::string, std::string, std::less<>> referred;   // name → ns/name, from other namespaces
    std::map<std::string, std::string, std::less<>> imported;   // short class name → full name
    std::map<std::string, std::string, std::less<>> coreRenamed;  // name → clojure.core name
    std::set<std::string, std::less<>> defined;                 // vars of the namespace itself
    std::set<std::string, std::less<>> coreExcluded;
    std::optional<std::set<std::string, std::less<>>> coreOnly;
  };

  const Mappings& mappings() const;
  Mappings& mappings();
  std::optional<std::string> resolveBareName(std::string_view name) const;
  std::optional<std::string> resolveClass(std::string_view name) const;
  void enterNamespace(std::string_view name);
  void noteNsForm(std::span<const CljVal> items);
  void noteRequire(const CljVal& required, bool use);
  void noteRequireLib(std::string_view lib, std::span<const CljVal> options, bool use);
  void noteImport(const CljVal& imported);
  void noteReferClojure(std::span<const CljVal> options);

  std::string current_ = "user";
  std::map<std::string, Mappings, std::less<>> namespaces_;
};

}  // namespace pellux::clojure
