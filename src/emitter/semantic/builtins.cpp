/*
 * Maps Clojure names to the Nim names that generated code uses for them, from two constant tables:
 * one of callable builtins, one of dynamic vars. The two lookups are independent, and each walks
 * its own table from the top. A builtin name that has no row here is passed on to
 * findLibraryBuiltin, so a miss in this table is not yet a miss for the caller. Both tables are
 * fixed at compile time and nothing here changes state, so the lookups can be called in any order.
 * What they hand back refers to static data and outlives the name that was asked for.
 */
#include "emitter/semantic/builtins.hpp"

#include <algorithm>
#include <array>

namespace pellux::semantic {

namespace {

// One row per name, with the Clojure spelling first and the runtime's name second. The last column
// is filled only for =, <, >, <=, >=, ==, zero?, pos? and neg?, where it is the second column with
// a B added: rtLt and rtLtB. No Clojure name may be empty, because findBuiltin reads the first
// byte of each row it visits. If a name stood in two rows, the upper one would win. to_array takes
// the length from the rows, so a new one needs no count changed.
constexpr auto builtins = std::to_array<Builtin>({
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
    {"==", "rtNumEq", true, true, "rtNumEqB"},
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
    // arithmetic and comparison
    {"compare", "rtCompareOf", false, true, ""},
    {"hash", "rtHash", true, false, ""},
    // text and printing
    {"pr", "rtPr", false, false, ""},
    {"prn", "rtPrn", false, false, ""},
    {"pr-str", "rtPrStrOf", false, false, ""},
    {"prn-str", "rtPrnStrOf", false, false, ""},
    {"print-str", "rtPrintStrOf", false, false, ""},
    {"println-str", "rtPrintlnStrOf", false, false, ""},
    // sequences
    {"next", "rtNext", true, false, ""},
    {"second", "rtSecond", true, false, ""},
    {"last", "rtLast", true, false, ""},
    {"seq", "rtSeq", true, false, ""},
    {"cons", "rtConsOf", false, true, ""},
    {"into", "rtInto", false, false, ""},
    {"empty", "rtEmpty", true, false, ""},
    {"not-empty", "rtNotEmpty", true, false, ""},
    {"peek", "rtPeek", true, false, ""},
    {"pop", "rtPop", true, false, ""},
    // collections
    {"vec", "rtVec", true, false, ""},
    {"subvec", "rtSubvec", false, false, ""},
    {"hash-map", "rtHashMap", false, false, ""},
    {"array-map", "rtArrayMap", false, false, ""},
    {"sorted-map", "rtSortedMap", false, false, ""},
    {"hash-set", "rtHashSet", false, false, ""},
    {"sorted-set", "rtSortedSet", false, false, ""},
    {"set", "rtSet", true, false, ""},
    {"get", "rtGet", false, true, ""},
    {"get-in", "rtGetIn", false, false, ""},
    {"contains?", "rtContains", false, true, ""},
    {"find", "rtFind", false, true, ""},
    {"key", "rtKey", true, false, ""},
    {"val", "rtValOf", true, false, ""},
    {"keys", "rtKeys", true, false, ""},
    {"vals", "rtVals", true, false, ""},
    {"assoc", "rtAssoc", false, false, ""},
    {"assoc-in", "rtAssocIn", false, false, ""},
    {"dissoc", "rtDissoc", false, false, ""},
    {"disj", "rtDisj", false, false, ""},
    {"update", "rtUpdate", false, false, ""},
    {"update-in", "rtUpdateIn", false, false, ""},
    {"merge", "rtMerge", false, false, ""},
    {"merge-with", "rtMergeWith", false, false, ""},
    {"select-keys", "rtSelectKeys", false, false, ""},
    {"zipmap", "rtZipmap", false, false, ""},
    // names, characters, conversions, vars
    {"keyword", "rtKeywordOf", false, false, ""},
    {"symbol", "rtSymbolOf", false, false, ""},
    {"name", "rtName", true, false, ""},
    {"namespace", "rtNamespace", true, false, ""},
    {"char", "rtCharOf", true, false, ""},
    {"int", "rtIntOf", true, false, ""},
    {"long", "rtLongOf", true, false, ""},
    {"deref", "rtDeref", true, false, ""},
    // predicates
    {"some?", "rtIsSome", true, false, ""},
    {"true?", "rtIsTrue", true, false, ""},
    {"false?", "rtIsFalse", true, false, ""},
    {"boolean?", "rtIsBoolean", true, false, ""},
    {"map?", "rtIsMap", true, false, ""},
    {"set?", "rtIsSet", true, false, ""},
    {"vector?", "rtIsVector", true, false, ""},
    {"list?", "rtIsList", true, false, ""},
    {"seq?", "rtIsSeq", true, false, ""},
    {"coll?", "rtIsColl", true, false, ""},
    {"sequential?", "rtIsSequential", true, false, ""},
    {"associative?", "rtIsAssociative", true, false, ""},
    {"keyword?", "rtIsKeyword", true, false, ""},
    {"symbol?", "rtIsSymbol", true, false, ""},
    {"string?", "rtIsString", true, false, ""},
    {"char?", "rtIsChar", true, false, ""},
    {"fn?", "rtIsFn", true, false, ""},
    {"ifn?", "rtIsIFn", true, false, ""},
    {"number?", "rtIsNumber", true, false, ""},
    {"integer?", "rtIsInteger", true, false, ""},
    {"int?", "rtIsInt", true, false, ""},
    {"double?", "rtIsDouble", true, false, ""},
    {"float?", "rtIsFloat", true, false, ""},
    {"ratio?", "rtIsRatio", true, false, ""},
    {"rational?", "rtIsRational", true, false, ""},
    {"decimal?", "rtIsDecimal", true, false, ""},
    {"NaN?", "rtIsNaN", true, false, ""},
    {"infinite?", "rtIsInfinite", true, false, ""},
    // functions and the combinators
    {"apply", "rtApply", false, false, ""},
    {"partial", "rtPartial", false, false, ""},
    {"comp", "rtComp", false, false, ""},
    {"complement", "rtComplement", false, false, ""},
    {"juxt", "rtJuxt", false, false, ""},
    {"constantly", "rtConstantly", false, false, ""},
    {"identity", "rtIdentity", true, false, ""},
    {"fnil", "rtFnil", false, false, ""},
    {"every-pred", "rtEveryPred", false, false, ""},
    {"some-fn", "rtSomeFn", false, false, ""},
    {"memoize", "rtMemoize", false, false, ""},
    {"trampoline", "rtTrampoline", false, false, ""},
    // what the macros' expansions call
    {"seq-to-map-for-destructuring", "rtSeqToMapForDestructuring", true, false, ""},
    {"unchecked-inc", "rtUncheckedInc", true, false, ""},
    // state
    {"atom", "rtAtom", true, false, ""},
    {"swap!", "rtSwap", false, false, ""},
    {"swap-vals!", "rtSwapVals", false, false, ""},
    {"reset!", "rtReset", false, true, ""},
    {"reset-vals!", "rtResetVals", false, false, ""},
    {"compare-and-set!", "rtCompareAndSet", false, false, ""},
    {"add-watch", "rtAddWatch", false, false, ""},
    {"remove-watch", "rtRemoveWatch", false, false, ""},
    {"set-validator!", "rtSetValidator", false, false, ""},
    {"get-validator", "rtGetValidator", false, false, ""},
    {"volatile!", "rtVolatile", false, false, ""},
    {"vswap!", "rtVswap", false, false, ""},
    {"vreset!", "rtVreset", false, false, ""},
    {"volatile?", "rtIsVolatile", false, false, ""},
    {"force", "rtForce", false, false, ""},
    {"realized?", "rtIsRealized", false, false, ""},
    {"delay?", "rtIsDelay", false, false, ""},
    // exceptions
    {"ex-info", "rtExInfo", false, false, ""},
    {"ex-message", "rtExMessage", true, false, ""},
    {"ex-data", "rtExData", true, false, ""},
    {"ex-cause", "rtExCause", true, false, ""},
    {"instance?", "rtIsInstanceOf", false, true, ""},
    {"class", "rtClassOf", true, false, ""},
    {"type", "rtTypeOf", true, false, ""},
    {".getMessage", "rtGetMessage", true, false, ""},
    {".getLocalizedMessage", "rtGetLocalizedMessage", true, false, ""},
    {".getCause", "rtGetCause", true, false, ""},
    {".getData", "rtGetData", true, false, ""},
    {".toString", "rtToStringMethod", true, false, ""},
    // namespaces
    {"ns-name", "rtNsName", true, false, ""},
});

// Computed from the table by the compiler, so a longer name added there raises the limit by itself
// and can't be cut off by the shortcut in findBuiltin. At present "seq-to-map-for-destructuring"
// sets it, at 28 bytes.
constexpr std::size_t longestName = [] {
  std::size_t longest = 0;
  for (const Builtin& builtin : builtins) longest = std::max(longest, builtin.clojureName.size());
  return longest;
}();

// A row of the dynamic var table. It holds just the two spellings, so a var found here carries
// none of the further columns of a Builtin.
struct DynamicVar {
  std::string_view clojureName;
  std::string_view nimName;
};

// Clojure names stand here without their namespace, since coreDynamicVar cuts "clojure.core/" off
// before it compares. A row written with the prefix would never match. The Nim name must not be
// empty, because an empty result means that nothing was found.
constexpr DynamicVar dynamicVars[] = {
    {"*out*", "rtOut"},
    {"*err*", "rtErr"},
    {"*in*", "rtIn"},
    {"*command-line-args*", "rtCommandLineArgs"},
};

}  // namespace

std::string_view coreDynamicVar(std::string_view clojureName) {
  constexpr std::string_view core = "clojure.core/";
  // The view is a copy, so shortening it leaves the caller's name as it was. A name that is the
  // bare prefix becomes empty here and then matches nothing.
  if (clojureName.starts_with(core)) clojureName.remove_prefix(core.size());
  for (const DynamicVar& known : dynamicVars) {
    if (known.clojureName == clojureName) return known.nimName;
  }
  return {};
}

// Returns a pointer to the row itself, or whatever findLibraryBuiltin answers when this table has
// none. Unlike coreDynamicVar it strips no namespace: "clojure.core/+" does not match the row for
// "+" and goes on to the library lookup.
const Builtin* findBuiltin(std::string_view clojureName) {
  // The loop below reads the first byte of the name, which an empty one doesn't have.
  if (clojureName.empty()) return nullptr;
  // No row can equal a name longer than the longest one, so the scan is skipped: 29 bytes or more
  // go straight to the library lookup.
  if (clojureName.size() > longestName) return findLibraryBuiltin(clojureName);
  for (const Builtin& builtin : builtins) {
    // The first byte rules out nearly all, without a call to compare.
    if (builtin.clojureName[0] == clojureName[0] && builtin.clojureName == clojureName) return &builtin;
  }
  // Asked only after the whole table has failed, so a row here takes precedence over a library
  // entry of the same name.
  return findLibraryBuiltin(clojureName);
}

}  // namespace pellux::semantic
