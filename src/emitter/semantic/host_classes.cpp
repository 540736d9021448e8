// The classes a program may name as values (instance?, class, printing),
// by the name it writes: in full, or without "java.lang." for the classes of
// that package, which every namespace imports. The runtime knows what each
// extends (rt_classes.nim); the exceptions are error_forms.cpp's.
#include <array>
#include <string_view>

#include "emitter/semantic/translation.hpp"

namespace pellux::semantic {

namespace {

// clang-format off
constexpr std::array<std::string_view, 103> valueClasses = {
    "clojure.lang.AFn",
    "clojure.lang.AFunction",
    "clojure.lang.AMapEntry",
    "clojure.lang.APersistentMap",
    "clojure.lang.APersistentMap$KeySeq",
    "clojure.lang.APersistentMap$ValSeq",
    "clojure.lang.APersistentSet",
    "clojure.lang.APersistentVector",
    "clojure.lang.ARef",
    "clojure.lang.AReference",
    "clojure.lang.ASeq",
    "clojure.lang.ArraySeq",
    "clojure.lang.Associative",
    "clojure.lang.Atom",
    "clojure.lang.BigInt",
    "clojure.lang.ChunkedCons",
    "clojure.lang.Cons",
    "clojure.lang.Counted",
    "clojure.lang.Delay",
    "clojure.lang.Fn",
    "clojure.lang.IAtom",
    "clojure.lang.IChunkedSeq",
    "clojure.lang.IDeref",
    "clojure.lang.IFn",
    "clojure.lang.IKVReduce",
    "clojure.lang.ILookup",
    "clojure.lang.IMapEntry",
    "clojure.lang.IMeta",
    "clojure.lang.IObj",
    "clojure.lang.IPending",
    "clojure.lang.IPersistentCollection",
    "clojure.lang.IPersistentList",
    "clojure.lang.IPersistentMap",
    "clojure.lang.IPersistentSet",
    "clojure.lang.IPersistentStack",
    "clojure.lang.IPersistentVector",
    "clojure.lang.IReduce",
    "clojure.lang.IRef",
    "clojure.lang.IReference",
    "clojure.lang.ISeq",
    "clojure.lang.Indexed",
    "clojure.lang.IndexedSeq",
    "clojure.lang.Keyword",
    "clojure.lang.LazySeq",
    "clojure.lang.LongRange",
    "clojure.lang.MapEntry",
    "clojure.lang.MultiFn",
    "clojure.lang.Named",
    "clojure.lang.Namespace",
    "clojure.lang.PersistentArrayMap",
    "clojure.lang.PersistentArrayMap$Seq",
    "clojure.lang.PersistentHashMap",
    "clojure.lang.PersistentHashMap$NodeSeq",
    "clojure.lang.PersistentHashSet",
    "clojure.lang.PersistentList",
    "clojure.lang.PersistentList$EmptyList",
    "clojure.lang.PersistentTreeMap",
    "clojure.lang.PersistentTreeMap$Seq",
    "clojure.lang.PersistentTreeSet",
    "clojure.lang.PersistentVector",
    "clojure.lang.PersistentVector$ChunkedSeq",
    "clojure.lang.Range",
    "clojure.lang.Ratio",
    "clojure.lang.Reduced",
    "clojure.lang.Reversible",
    "clojure.lang.Seqable",
    "clojure.lang.Sequential",
    "clojure.lang.Settable",
    "clojure.lang.Sorted",
    "clojure.lang.StringSeq",
    "clojure.lang.Symbol",
    "clojure.lang.Var",
    "clojure.lang.Volatile",
    "java.io.Serializable",
    "java.lang.Boolean",
    "java.lang.Byte",
    "java.lang.CharSequence",
    "java.lang.Character",
    "java.lang.Class",
    "java.lang.Comparable",
    "java.lang.Double",
    "java.lang.Float",
    "java.lang.Integer",
    "java.lang.Iterable",
    "java.lang.Long",
    "java.lang.Number",
    "java.lang.Object",
    "java.lang.Runnable",
    "java.lang.Short",
    "java.lang.String",
    "java.math.BigDecimal",
    "java.math.BigInteger",
    "java.util.Collection",
    "java.util.Comparator",
    "java.util.List",
    "java.util.Map",
    "java.util.Map$Entry",
    "java.util.RandomAccess",
    "java.util.Set",
    "java.util.concurrent.Callable",
    "java.util.regex.MatchResult",
    "java.util.regex.Matcher",
    "java.util.regex.Pattern",
};
// clang-format on

constexpr std::string_view javaLang = "java.lang.";

// Scans the table from the top and compares by namesClass. The entries are distinct full names, so
// at most one can match and their order has no effect on the result. "Long" finds
// "java.lang.Long", but "Keyword" finds nothing, because clojure.lang classes must be written in
// full.
std::string_view findValueClass(std::string_view written) {
  for (const std::string_view known : valueClasses) {
    // Returns the table's spelling, not the program's, so "String" and "java.lang.String" both
    // come out as "java.lang.String". The view points into a string literal and stays valid after
    // the text behind `written` is gone.
    if (namesClass(written, known)) return known;
  }
  // An empty view means no match; no entry of the table is empty, so the two cannot be confused.
  return {};
}

}  // namespace

// Compares exactly, case included. For "java.lang.String" the ten characters of the prefix are
// dropped and the remaining "String" is compared with `written`. The starts_with test has to come
// first: substr throws when its start lies past the end, as it would for a full name shorter than
// the prefix.
bool namesClass(std::string_view written, std::string_view fullName) {
  // The full spelling is accepted for a class of any package; only the short spelling depends on
  // the prefix.
  if (written == fullName) return true;
  // java.lang's own classes only: java.lang.reflect's are not imported.
  return fullName.starts_with(javaLang) && fullName.substr(javaLang.size()) == written &&
         written.find('.') == std::string_view::npos;
}

// Looks among the throwable classes first and turns to the table above only when that gives an
// empty name, so a name known to both resolves as a throwable. The result is empty when neither
// knows it, which callers must check before using it.
std::string_view findClassValue(std::string_view written) {
  const std::string_view throwable = findThrowableClass(written);
  return throwable.empty() ? findValueClass(written) : throwable;
}

}  // namespace pellux::semantic
