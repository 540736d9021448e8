#include "emitter/semantic/builtins.hpp"

#include <algorithm>
#include <array>

namespace pellux::semantic {

namespace {

constexpr std::array<Builtin, 37> builtins = {{
    {"+", "rtAdd", true, true, ""},
    {"-", "rtSub", true, true, ""},
    {"*", "rtMul", true, true, ""},
    {"/", "rtDiv", true, true, ""},
    {"=", "rtEq", true, true, "rtEqB"},
    {"not=", "rtNotEq", true, true, ""},
    {"<", "rtLt", true, true, "rtLtB"},
    {">", "rtGt", true, true, "rtGtB"},
    {"<=", "rtLe", true, true, "rtLeB"},
    {">=", "rtGe", true, true, "rtGeB"},
    {"not", "rtNot", true, false, ""},
    {"inc", "rtInc", true, false, ""},
    {"dec", "rtDec", true, false, ""},
    {"mod", "rtMod", false, true, ""},
    {"rem", "rtRem", false, true, ""},
    {"quot", "rtQuot", false, true, ""},
    {"max", "rtMax", true, true, ""},
    {"min", "rtMin", true, true, ""},
    {"abs", "rtAbs", true, false, ""},
    {"zero?", "rtIsZero", true, false, "rtIsZeroB"},
    {"pos?", "rtIsPos", true, false, "rtIsPosB"},
    {"neg?", "rtIsNeg", true, false, "rtIsNegB"},
    {"even?", "rtIsEven", true, false, ""},
    {"odd?", "rtIsOdd", true, false, ""},
    {"str", "rtStrOf", true, true, ""},
    {"print", "rtPrint", true, true, ""},
    {"println", "rtPrintln", true, true, ""},
    {"count", "rtCount", true, false, ""},
    {"first", "rtFirst", true, false, ""},
    {"rest", "rtRest", true, false, ""},
    {"nth", "rtNth", false, true, ""},
    {"conj", "rtConj", true, true, ""},
    {"list", "rtList", true, true, ""},
    {"vector", "rtVector", true, true, ""},
    {"empty?", "rtIsEmpty", true, false, ""},
    {"nil?", "rtIsNil", true, false, ""},
    {"deref", "rtDeref", true, false, ""},
}};

constexpr std::size_t longestName = [] {
  std::size_t longest = 0;
  for (const Builtin& builtin : builtins) longest = std::max(longest, builtin.clojureName.size());
  return longest;
}();

}  // namespace

const Builtin* findBuiltin(std::string_view clojureName) {
  if (clojureName.empty()) return nullptr;
  if (clojureName.size() > longestName) return findLibraryBuiltin(clojureName);
  for (const Builtin& builtin : builtins) {
    // The first byte rules out nearly all, without a call to compare.
    if (builtin.clojureName[0] == clojureName[0] && builtin.clojureName == clojureName) return &builtin;
  }
  return findLibraryBuiltin(clojureName);
}

}  // namespace pellux::semantic
