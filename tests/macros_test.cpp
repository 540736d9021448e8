// The macro expander: a table per macro family, each case a form in and the
// core forms it becomes, printed; the errors of malformed calls, located;
// where the forms of an expansion are placed; and the scoping that lets a
// local hide a macro.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "emitter/semantic/macros/expander.hpp"
#include "reader/reader.hpp"
#include "text/printer.hpp"

namespace pellux {
namespace {

// The forms of `source` expanded by one expander, printed, one per line.
std::string expanded(std::string_view source) {
  // A reader error is raised here, before the expander exists, so a source that cannot be read
  // never tests the expander at all.
  const ReadResult read = readClojure(source);
  // The expander is built on this arena. Declaring the arena first means it is destroyed last,
  // after the expander that refers to it.
  CljArena arena;
  // A new expander for each call is what lets a table entry expect generated names that count from
  // 1, such as vec__1, whatever cases ran before it. One expander serves all the forms of a
  // source, so a case with two forms also shows what carries over from the first to the second.
  macros::MacroExpander expander(arena);
  std::string out;
  for (const CljVal& form : read.forms) {
    // The newline goes between forms only: two forms give one newline and a single form gives
    // none, so one-form cases can be written without a trailing newline.
    if (!out.empty()) out += '\n';
    out += printValue(expander.expand(form));
  }
  return out;
}

// "line:column: message" of the error that expanding `source` raises.
std::string expansionError(std::string_view source) {
  // The expanded text is thrown away, since only the exception matters. EmitterError and types
  // derived from it are caught; an exception of another kind leaves the function and fails the
  // test that called it.
  try {
    expanded(source);
  } catch (const EmitterError& error) {
    // An error that has lost its place gets a marker in place of a position, so it cannot match an
    // entry that expects "line:column: " even when its message is right.
    if (!error.hasOffset()) return "(no offset) " + std::string(error.what());
    // The offset counts bytes from 0, so this is the text ahead of the error. It is empty for an
    // error on the first byte, which is then reported as 1:1.
    const std::string_view before = source.substr(0, error.offset());
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    // A line starts one past the last newline before the error, or at 0 on the first line. For
    // "a\n(b)" and offset 2, the text before holds one newline at index 1, so the line is 2,
    // lineStart is 2 and the column is 2 - 2 + 1 = 1. Columns count bytes, so a character of
    // several bytes moves the column by more than one.
    const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    return std::to_string(line) + ":" + std::to_string(error.offset() - lineStart + 1) + ": " + error.what();
  }
  // A source that expands without complaint yields this text, so an entry that expects an error
  // fails with a readable difference and not silently.
  return "(no error)";
}

// One row of a table. The views point at string literals, which live as long as the program, so
// rows can be copied and passed on freely. In an error table the second field holds the located
// message and not an expansion.
struct Case {
  std::string_view source;
  std::string_view expansion;
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the rows that differ. The
// source is added to the message because each failure is reported at this same line.
void expectExpansions(std::span<const Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(expanded(c.source), c.expansion) << c.source;
}

// The whole text is compared, position included, so an error that moves to another form fails here
// even if its wording is unchanged.
void expectErrors(std::span<const Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(expansionError(c.source), c.expansion) << c.source;
}

// Leaving a core form alone still means expanding the forms inside it: the when in a def, a catch
// or a finally becomes an if. Data is the exception. The quoted (when a b) stays, and so does the
// (when) among the constants of case*, which as a call would be an error for having no arguments.
TEST(Macros, CoreFormsStayAsTheyAre) {
  // Two core forms do change shape. A fn* with a bare parameter vector is rewritten to the
  // list-of-arities form, so (fn* [x] x) gives (fn* ([x] x)), and the doc string of a def is
  // dropped.
  const Case cases[] = {
      {"(f 1 [2 (g)] \"s\" :k)", "(f 1 [2 (g)] \"s\" :k)"},
      {"(if a b c)", "(if a b c)"},
      {"(let* [a 1] a)", "(let* [a 1] a)"},
      {"(fn* [x] x)", "(fn* ([x] x))"},
      {"(fn* f ([x] (f x)) ([x y] y))", "(fn* f ([x] (f x)) ([x y] y))"},
      {"(quote (when a b))", "(quote (when a b))"},
      {"(def x \"doc\" (when a b))", "(def x (if a (do b)))"},
      {"(def x)", "(def x)"},
      {"(try a (catch Exception e (when e 1)) (finally (when b 2)))",
       "(try a (catch Exception e (if e (do 1))) (finally (if b (do 2))))"},
      {"(case* g nil [(when)] (when a b))", "(case* g nil [(when)] (if a (do b)))"},
  };
  expectExpansions(cases);
}

// A trailing dot on a name turns the call into new, and a leading dot moves the target in front of
// the member. The .. form nests from the left, so each step is called on the result of the one
// before it. Arguments are expanded on the way, as the when inside .substring shows.
TEST(Macros, HostShorthands) {
  const Case cases[] = {
      {"(Exception. \"boom\")", "(new Exception \"boom\")"},
      {"(clojure.lang.ExceptionInfo. \"m\" x)", "(new clojure.lang.ExceptionInfo \"m\" x)"},
      {"(.getMessage e)", "(. e getMessage)"},
      {"(.substring s 1 (when a 2))", "(. s substring 1 (if a (do 2)))"},
      {"(.. s trim (substring 1) toUpperCase)", "(. (. (. s trim) substring 1) toUpperCase)"},
  };
  expectExpansions(cases);
}

// Doc strings, attribute maps and the privacy of defn- leave no trace in the expansion. An
// attribute map is accepted after the doc string and also after the last arity, and must not be
// taken for a body in either place.
TEST(Macros, Definitions) {
  // A parameter that is a pattern is replaced by a generated name and taken apart in a let* around
  // the body, while plain parameters keep their names. In (fn [[a b] c] a) the pattern becomes
  // p__1, c stays, and the let* then copies p__1 to vec__2 and reads items 0 and 1 from it.
  const Case cases[] = {
      {"(defn f [x] x)", "(def f (fn* ([x] x)))"},
      {"(defn f \"doc\" ([x] x) ([x y] y))", "(def f (fn* ([x] x) ([x y] y)))"},
      {"(defn- f [] 1)", "(def f (fn* ([] 1)))"},
      {"(fn [a & more] more)", "(fn* ([a & more] more))"},
      {"(fn fact [n] (fact n))", "(fn* fact ([n] (fact n)))"},
      {"(fn [[a b] c] a)",
       "(fn* ([p__1 c] (let* [vec__2 p__1 a (clojure.core/nth vec__2 0 nil) "
       "b (clojure.core/nth vec__2 1 nil)] a)))"},
      {"(fn [a & [b]] b)", "(fn* ([a & p__1] (let* [vec__2 p__1 b (clojure.core/nth vec__2 0 nil)] b)))"},
      {"(letfn [(f [x] (g x)) (g [x] x)] (f 1))", "(letfn* [f (fn* f ([x] (g x))) g (fn* g ([x] x))] (f 1))"},
      {"(declare a b)", "(do (def a) (def b))"},
      {"(declare)", "(do)"},
      {"(defn f \"doc\" {:added 1} ([x] x) ([x y] y))", "(def f (fn* ([x] x) ([x y] y)))"},
      {"(defn f ([x] x) {:private true})", "(def f (fn* ([x] x)))"},
  };
  expectExpansions(cases);
}

// All generated names draw on one counter, whatever their prefix: a vector pattern with a rest
// part uses vec__1, seq__2 and first__3 in turn. The expected texts therefore also fix the order
// in which names are taken, and a change that takes one more name shifts the later ones.
TEST(Macros, Bindings) {
  // A loop with a pattern takes it apart twice. The outer let* does so once, so that later initial
  // values can use the names; the inner let* does so again on every pass, because recur hands over
  // a new whole value for G__1. Without the inner one, a and r would keep their first values. For
  // map patterns, the value is first turned from a seq into a map if need be, and an :or default
  // becomes the third argument of get.
  const Case cases[] = {
      {"(let [a 1 b a] b)", "(let* [a 1 b a] b)"},
      {"(let [] 1)", "(let* [] 1)"},
      {"(let [[a b] v] a)", "(let* [vec__1 v a (clojure.core/nth vec__1 0 nil) b (clojure.core/nth vec__1 1 nil)] a)"},
      {"(let [[a & r :as all] v] r)",
       "(let* [vec__1 v seq__2 (clojure.core/seq vec__1) first__3 (clojure.core/first seq__2) "
       "seq__2 (clojure.core/next seq__2) a first__3 r seq__2 all vec__1] r)"},
      {"(let [[[a] b] v] a)",
       "(let* [vec__1 v vec__2 (clojure.core/nth vec__1 0 nil) a (clojure.core/nth vec__2 0 nil) "
       "b (clojure.core/nth vec__1 1 nil)] a)"},
      {"(let [[_ _ c] v] c)",
       "(let* [vec__1 v _ (clojure.core/nth vec__1 0 nil) _ (clojure.core/nth vec__1 1 nil) "
       "c (clojure.core/nth vec__1 2 nil)] c)"},
      {"(loop [i 0] (recur (inc i)))", "(loop* [i 0] (recur (inc i)))"},
      {"(loop [[a & r] v n 0] (recur r n))",
       "(let* [G__1 v vec__2 G__1 seq__3 (clojure.core/seq vec__2) first__4 (clojure.core/first seq__3) "
       "seq__3 (clojure.core/next seq__3) a first__4 r seq__3 n 0] (loop* [G__1 G__1 n n] "
       "(let* [vec__5 G__1 seq__6 (clojure.core/seq vec__5) first__7 (clojure.core/first seq__6) "
       "seq__6 (clojure.core/next seq__6) a first__7 r seq__6 n n] (recur r n))))"},
      {"(let [{:keys [a b] :or {a 1} :as m} x] a)",
       "(let* [map__1 x map__1 (if (clojure.core/seq? map__1) (clojure.core/seq-to-map-for-destructuring "
       "map__1) map__1) m map__1 a (clojure.core/get map__1 :a 1) b (clojure.core/get map__1 :b)] a)"},
      {"(let [{n :name {c :city} :address [f] :langs} p] [n c f])",
       "(let* [map__1 p map__1 (if (clojure.core/seq? map__1) (clojure.core/seq-to-map-for-destructuring "
       "map__1) map__1) n (clojure.core/get map__1 :name) map__2 (clojure.core/get map__1 :address) "
       "map__2 (if (clojure.core/seq? map__2) (clojure.core/seq-to-map-for-destructuring map__2) map__2) "
       "c (clojure.core/get map__2 :city) vec__3 (clojure.core/get map__1 :langs) f (clojure.core/nth "
       "vec__3 0 nil)] [n c f])"},
      {"(let [{:strs [host port] :syms [s]} x] host)",
       "(let* [map__1 x map__1 (if (clojure.core/seq? map__1) (clojure.core/seq-to-map-for-destructuring "
       "map__1) map__1) host (clojure.core/get map__1 \"host\") port (clojure.core/get map__1 \"port\") "
       "s (clojure.core/get map__1 (quote s))] host)"},
      {"(let [{:keys [user/id :user/role ::mine]} x] id)",
       "(let* [map__1 x map__1 (if (clojure.core/seq? map__1) (clojure.core/seq-to-map-for-destructuring "
       "map__1) map__1) id (clojure.core/get map__1 :user/id) role (clojure.core/get map__1 :user/role) "
       "mine (clojure.core/get map__1 :user/mine)] id)"},
      {"(let [{:user/keys [id role]} x] role)",
       "(let* [map__1 x map__1 (if (clojure.core/seq? map__1) (clojure.core/seq-to-map-for-destructuring "
       "map__1) map__1) id (clojure.core/get map__1 :user/id) role (clojure.core/get map__1 :user/role)] "
       "role)"},
      {"(let [{x 0 y 2} v] y)",
       "(let* [map__1 v map__1 (if (clojure.core/seq? map__1) (clojure.core/seq-to-map-for-destructuring "
       "map__1) map__1) x (clojure.core/get map__1 0) y (clojure.core/get map__1 2)] y)"},
      {"(fn [{:keys [a b] :or {b 2} :as m}] [a b m])",
       "(fn* ([p__1] (let* [map__2 p__1 map__2 (if (clojure.core/seq? map__2) "
       "(clojure.core/seq-to-map-for-destructuring map__2) map__2) m map__2 a (clojure.core/get map__2 "
       ":a) b (clojure.core/get map__2 :b 2)] [a b m])))"},
      {"(fn [a & {:keys [b]}] b)",
       "(fn* ([a & p__1] (let* [map__2 p__1 map__2 (if (clojure.core/seq? map__2) "
       "(clojure.core/seq-to-map-for-destructuring map__2) map__2) b (clojure.core/get map__2 :b)] b)))"},
      {"(loop [{:keys [n]} m] (recur {:n (dec n)}))",
       "(let* [G__1 m map__2 G__1 map__2 (if (clojure.core/seq? map__2) "
       "(clojure.core/seq-to-map-for-destructuring map__2) map__2) n (clojure.core/get map__2 :n)] "
       "(loop* [G__1 G__1] (let* [map__3 G__1 map__3 (if (clojure.core/seq? map__3) "
       "(clojure.core/seq-to-map-for-destructuring map__3) map__3) n (clojure.core/get map__3 :n)] "
       "(recur {:n (dec n)}))))"},
  };
  expectExpansions(cases);
}

// The let and some forms hold the tested value in temp__1, so the expression runs once, and they
// bind the user's name only in the branch that has a value. The :no branch of if-let is outside
// that let*. The some forms test for nil with the branches swapped, so that false still counts as
// a value.
TEST(Macros, Conditionals) {
  // In case* the default comes ahead of the clauses, and a throw stands there when the user gives
  // none. A list groups constants while a vector is one constant: (2 3) becomes [2 3], but [1 2]
  // becomes [[1 2]]. Names in a chained and are numbered from the inside out: (and a b c) gives
  // the outer test and__2 and the inner one and__1.
  const Case cases[] = {
      {"(if-not a b)", "(if (clojure.core/not a) b nil)"},
      {"(if-not a b c)", "(if (clojure.core/not a) b c)"},
      {"(when a b c)", "(if a (do b c))"},
      {"(when-not a b)", "(if a nil (do b))"},
      {"(if-let [x (f)] x :no)", "(let* [temp__1 (f)] (if temp__1 (let* [x temp__1] x) :no))"},
      {"(when-let [[x] (f)] x)",
       "(let* [temp__1 (f)] (if temp__1 (let* [vec__2 temp__1 x (clojure.core/nth vec__2 0 nil)] (do x)) nil))"},
      {"(if-some [x (f)] x :no)", "(let* [temp__1 (f)] (if (clojure.core/nil? temp__1) :no (let* [x temp__1] x)))"},
      {"(when-some [x (f)] x)", "(let* [temp__1 (f)] (if (clojure.core/nil? temp__1) nil (let* [x temp__1] (do x))))"},
      {"(when-first [x xs] x)",
       "(let* [temp__1 (clojure.core/seq xs)] (if temp__1 (let* [x (clojure.core/first temp__1)] (do x)) nil))"},
      {"(cond)", "nil"},
      {"(cond a 1 b 2 :else 3)", "(if a 1 (if b 2 (if :else 3 nil)))"},
      {"(condp = x 1 :one 2 :two :many)",
       "(let* [pred__1 = expr__2 x] (if (pred__1 1 expr__2) :one (if (pred__1 2 expr__2) :two :many)))"},
      {"(condp = x 1 :one)",
       "(let* [pred__1 = expr__2 x] (if (pred__1 1 expr__2) :one (throw (new IllegalArgumentException "
       "(clojure.core/str \"No matching clause: \" expr__2)))))"},
      {"(condp some x [1] :>> inc)",
       "(let* [pred__1 some expr__2 x] (let* [p__3 (pred__1 [1] expr__2)] (if p__3 (inc p__3) "
       "(throw (new IllegalArgumentException (clojure.core/str \"No matching clause: \" expr__2))))))"},
      {"(case x 1 :a (2 3) :b \"s\" :c [1 2] :v :d)",
       "(let* [G__1 x] (case* G__1 :d [1] :a [2 3] :b [\"s\"] :c [[1 2]] :v))"},
      {"(case x a 1)",
       "(let* [G__1 x] (case* G__1 (throw (new IllegalArgumentException (clojure.core/str \"No matching clause: \" "
       "G__1))) "
       "[a] 1))"},
      {"(and)", "true"},
      {"(or)", "nil"},
      {"(and a)", "a"},
      {"(and a b c)", "(let* [and__2 a] (if and__2 (let* [and__1 b] (if and__1 c and__1)) and__2))"},
      {"(or a b)", "(let* [or__1 a] (if or__1 or__1 b))"},
      {"(comment (anything at all))", "nil"},
      {"(condp some x #{1 2} :>> inc :none)",
       "(let* [pred__1 some expr__2 x] (let* [p__3 (pred__1 #{1 2} expr__2)] (if p__3 (inc p__3) "
       ":none)))"},
      {"(case x {:a 1} :map #{1} :set :no)", "(let* [G__1 x] (case* G__1 :no [{:a 1}] :map [#{1}] :set))"},
  };
  expectExpansions(cases);
}

// The threaded value goes in as the first argument for -> and as the last for ->>, and a bare name
// or vector step is wrapped in a list first, so [h] becomes ([h] ...). The some and cond forms and
// doto bind it to G__1, because it is used more than once and must be evaluated only once.
TEST(Macros, Threading) {
  // Every step but the last rebinds G__1, and the last step is the body of the let*. With no step
  // at all, some-> still returns G__1 through a let*, while cond-> gives back x itself.
  const Case cases[] = {
      {"(-> x)", "x"},
      {"(-> x (f 1) g [h])", "([h] (g (f x 1)))"},
      {"(->> x (f 1) g)", "(g (f 1 x))"},
      {"(as-> x y (f y) (g y 1))", "(let* [y x y (f y)] (g y 1))"},
      {"(as-> x y)", "(let* [y x] y)"},
      {"(some-> x f (g 1))",
       "(let* [G__1 x G__1 (if (clojure.core/nil? G__1) nil (f G__1))] (if (clojure.core/nil? G__1) nil (g G__1 1)))"},
      {"(some->> x (g 1))", "(let* [G__1 x] (if (clojure.core/nil? G__1) nil (g 1 G__1)))"},
      {"(some-> x)", "(let* [G__1 x] G__1)"},
      {"(cond-> x a f b (g 1))", "(let* [G__1 x G__1 (if a (f G__1) G__1)] (if b (g G__1 1) G__1))"},
      {"(cond->> x a (g 1))", "(let* [G__1 x] (if a (g 1 G__1) G__1))"},
      {"(cond-> x)", "x"},
      {"(doto x (f 1) g)", "(let* [G__1 x] (f G__1 1) (g G__1) G__1)"},
  };
  expectExpansions(cases);
}

// In doseq a failed :when goes on with the next item, so its else branch holds a recur, while a
// failed :while ends that loop with nil. With two sequences, a :while on the inner one ends only
// the inner loop, and the outer recur still follows it.
TEST(Macros, Iteration) {
  // Only the innermost sequence of a for gets the chunked path; outer ones step item by item. The
  // body is therefore written twice, once for chunk-append and once for cons: (f x) appears in
  // both places. The chunk loop ends in true so that the if around it goes on to chunk-cons. In
  // the plain path, the rest of the sequence is left to a further call of iter__2, which is lazy.
  const Case cases[] = {
      {"(while (p) (f))", "(loop* [] (if (p) (do (f) (recur)) nil))"},
      {"(dotimes [i 3] (f i))",
       "(let* [n__1 (clojure.core/long 3)] (loop* [i 0] (if (clojure.core/< i n__1) "
       "(do (f i) (recur (clojure.core/unchecked-inc i))) nil)))"},
      {"(doseq [x xs] (f x))",
       "(loop* [seq__1 (clojure.core/seq xs)] (if seq__1 (let* [x (clojure.core/first seq__1)] "
       "(do (f x) (recur (clojure.core/next seq__1)))) nil))"},
      {"(doseq [x xs :when (p x) y ys :while (q y)] (f x y))",
       "(loop* [seq__1 (clojure.core/seq xs)] (if seq__1 (let* [x (clojure.core/first seq__1)] "
       "(if (p x) (do (loop* [seq__2 (clojure.core/seq ys)] (if seq__2 (let* [y (clojure.core/first seq__2)] "
       "(if (q y) (do (f x y) (recur (clojure.core/next seq__2))) nil)) nil)) "
       "(recur (clojure.core/next seq__1))) (recur (clojure.core/next seq__1)))) nil))"},
      {"(doseq [[k v] m :let [s (+ k v)]] (f s))",
       "(loop* [seq__1 (clojure.core/seq m)] (if seq__1 (let* [vec__2 (clojure.core/first seq__1) "
       "k (clojure.core/nth vec__2 0 nil) v (clojure.core/nth vec__2 1 nil)] (let* [s (+ k v)] "
       "(do (f s) (recur (clojure.core/next seq__1))))) nil))"},
      {"(doseq [] (f))", "(do (f))"},
      {"(lazy-seq (f))", "(new clojure.lang.LazySeq (fn* ([] (f))))"},
      {"(for [x xs] (f x))",
       "(let* [iter__1 (fn* iter__2 ([s__3] (new clojure.lang.LazySeq (fn* ([] (loop* [s__3 s__3] (let* "
       "[temp__8 (clojure.core/seq s__3)] (if temp__8 (let* [s__3 temp__8] (do (if "
       "(clojure.core/chunked-seq? s__3) (let* [c__4 (clojure.core/chunk-first s__3) size__5 "
       "(clojure.core/int (clojure.core/count c__4)) b__6 (clojure.core/chunk-buffer size__5)] (if (loop* "
       "[i__7 (clojure.core/int 0)] (if (clojure.core/< i__7 size__5) (let* [x (clojure.core/nth c__4 "
       "i__7)] (do (clojure.core/chunk-append b__6 (f x)) (recur (clojure.core/unchecked-inc i__7)))) "
       "true)) (clojure.core/chunk-cons (clojure.core/chunk b__6) (iter__2 (clojure.core/chunk-rest s__3))) "
       "(clojure.core/chunk-cons (clojure.core/chunk b__6) nil))) (let* [x (clojure.core/first s__3)] "
       "(clojure.core/cons (f x) (iter__2 (clojure.core/rest s__3))))))) nil))))))))] (iter__1 xs))"},
      {"(for [x xs :when (p x) y ys] [x y])",
       "(let* [iter__1 (fn* iter__2 ([s__3] (new clojure.lang.LazySeq (fn* ([] (loop* [s__3 s__3] (let* "
       "[temp__12 (clojure.core/seq s__3)] (if temp__12 (let* [x (clojure.core/first temp__12)] (do (if (p "
       "x) (let* [iterys__4 (fn* iter__6 ([s__7] (new clojure.lang.LazySeq (fn* ([] (loop* [s__7 s__7] "
       "(let* [temp__13 (clojure.core/seq s__7)] (if temp__13 (let* [s__7 temp__13] (do (if "
       "(clojure.core/chunked-seq? s__7) (let* [c__8 (clojure.core/chunk-first s__7) size__9 "
       "(clojure.core/int (clojure.core/count c__8)) b__10 (clojure.core/chunk-buffer size__9)] (if (loop* "
       "[i__11 (clojure.core/int 0)] (if (clojure.core/< i__11 size__9) (let* [y (clojure.core/nth c__8 "
       "i__11)] (do (clojure.core/chunk-append b__10 [x y]) (recur (clojure.core/unchecked-inc i__11)))) "
       "true)) (clojure.core/chunk-cons (clojure.core/chunk b__10) (iter__6 (clojure.core/chunk-rest "
       "s__7))) (clojure.core/chunk-cons (clojure.core/chunk b__10) nil))) (let* [y (clojure.core/first "
       "s__7)] (clojure.core/cons [x y] (iter__6 (clojure.core/rest s__7))))))) nil)))))))) fs__5 "
       "(clojure.core/seq (iterys__4 ys))] (if fs__5 (clojure.core/concat fs__5 (iter__2 (clojure.core/rest "
       "s__3))) (recur (clojure.core/rest s__3)))) (recur (clojure.core/rest s__3))))) nil))))))))] "
       "(iter__1 xs))"},
  };
  expectExpansions(cases);
}

// Forms that change state or open something pair it with a finally that undoes it. In with-out-str
// the text is taken from the writer inside the try, as its last value, and the old *out* is put
// back after that.
TEST(Macros, ErrorsAndState) {
  // Names for binding are taken in pairs, one for the new value and one for the old, which is why
  // the values are binding__1 and binding__3 and the saved ones outer__2 and outer__4. In the
  // two-var case *b* receives what *a* held before the form, not the result of (f). In ns, the doc
  // string, the attribute map and :gen-class are accepted and dropped.
  const Case cases[] = {
      {"(assert (= a 1))",
       "(if (= a 1) nil (throw (new AssertionError (clojure.core/str \"Assert failed: \" "
       "(clojure.core/pr-str (quote (= a 1)))))))"},
      {"(assert ok \"why\")",
       "(if ok nil (throw (new AssertionError (clojure.core/str \"Assert failed: \" \"why\" \"\n\" "
       "(clojure.core/pr-str (quote ok))))))"},
      {"(delay (f) 1)", "(new clojure.lang.Delay (fn* ([] (f) 1)))"},
      // Every value before any var takes its own; the old values come back
      // however the body ends.
      {"(binding [*a* (f) *b* *a*] (g) *b*)",
       "(let* [binding__1 (f) binding__3 *a* outer__2 *a* outer__4 *b*] (set! *a* binding__1) "
       "(set! *b* binding__3) (try (g) *b* (finally (set! *a* outer__2) (set! *b* outer__4))))"},
      {"(binding [] x)", "(let* [] (try x (finally)))"},
      {"(with-out-str (print 1))",
       "(let* [s__1 (new java.io.StringWriter)] (let* [binding__2 s__1 outer__3 clojure.core/*out*] "
       "(set! clojure.core/*out* binding__2) (try (print 1) (clojure.core/str s__1) "
       "(finally (set! clojure.core/*out* outer__3)))))"},
      {"(with-in-str \"a\" (read-line))",
       "(let* [s__1 (new clojure.lang.LineNumberingPushbackReader (new java.io.StringReader \"a\"))] "
       "(try (let* [binding__2 s__1 outer__3 clojure.core/*in*] (set! clojure.core/*in* binding__2) "
       "(try (read-line) (finally (set! clojure.core/*in* outer__3)))) (finally (. s__1 close))))"},
      // The last opened is closed first.
      {"(with-open [r (open a) w (open r)] (use r w))",
       "(let* [r (open a)] (try (let* [w (open r)] (try (use r w) (finally (. w close)))) (finally (. r close))))"},
      {"(with-open [] (f) 2)", "(do (f) 2)"},
      {"(ns my.app \"A doc.\" {:author \"me\"} (:require [clojure.string :as str]))",
       "(do (clojure.core/in-ns (quote my.app)) (clojure.core/require (quote [clojure.string :as str])))"},
      {"(ns my.app (:require [clojure.string :as str]) (:gen-class))",
       "(do (clojure.core/in-ns (quote my.app)) (clojure.core/require (quote [clojure.string :as str])))"},
  };
  expectExpansions(cases);
}

// :pre conditions come before the body and :post ones after it, with the
// body's value as %; a conditions map that is the whole body is the body.
TEST(Macros, Multimethods) {
  // A multimethod is a var that holds a MultiFn, and a defmethod is a plain method call on it. The
  // third argument is the dispatch value to fall back on: :default unless the :default option
  // names another, as :other does here.
  const Case cases[] = {
      {"(defmulti area :shape)", "(def area (new clojure.lang.MultiFn \"area\" :shape :default))"},
      {"(defmulti area \"doc\" {:a 1} (fn [x] x) :default :other)",
       "(def area (new clojure.lang.MultiFn \"area\" (fn* ([x] x)) :other))"},
      {"(defmethod area :circle [r] r)", "(. area addMethod :circle (fn* ([r] r)))"},
      {"(defmethod area [String Long] ([a b] a) ([a b c] c))",
       "(. area addMethod [String Long] (fn* ([a b] a) ([a b c] c)))"},
  };
  expectExpansions(cases);
  // A missing part is reported at the whole call, and a wrong part at the part itself. In the last
  // row "(defmulti area :shape " takes 22 columns, so the option is at 23. That row has an even
  // number of options, so it passes the count check and fails on the option's name.
  const Case errors[] = {
      {"(defmulti \"area\" :shape)", "1:11: First argument to defmulti must be a Symbol"},
      {"(defmulti area \"doc\")", "1:1: defmulti requires a dispatch function"},
      {"(defmulti area :shape :default)", "1:1: The number of options to defmulti must be even"},
      {"(defmulti area :shape :hierarchy h)", "1:23: Unsupported option to defmulti: hierarchy"},
  };
  expectErrors(errors);
}

// Each condition becomes the same check that assert expands to. The condition is quoted in the
// message so that its own text is printed, not its value.
TEST(Macros, PreAndPostConditions) {
  // The checks give nil when they hold, so % is repeated at the end to return the body's value. A
  // body of several forms is wrapped in do before it is bound, which makes % the value of the last
  // one, as with (do (println x) x).
  const Case cases[] = {
      {"(fn [x] {:pre [(pos? x) (< x 10)] :post [(> % 1)]} (inc x))",
       "(fn* ([x] (if (pos? x) nil (throw (new AssertionError (clojure.core/str \"Assert failed: \" "
       "(clojure.core/pr-str (quote (pos? x))))))) (if (< x 10) nil (throw (new AssertionError "
       "(clojure.core/str \"Assert failed: \" (clojure.core/pr-str (quote (< x 10))))))) (let* [% (inc "
       "x)] (if (> % 1) nil (throw (new AssertionError (clojure.core/str \"Assert failed: \" "
       "(clojure.core/pr-str (quote (> % 1))))))) %)))"},
      {"(fn [x] {:post [(odd? %)]} (println x) x)",
       "(fn* ([x] (let* [% (do (println x) x)] (if (odd? %) nil (throw (new AssertionError "
       "(clojure.core/str \"Assert failed: \" (clojure.core/pr-str (quote (odd? %))))))) %)))"},
      {"(fn [x] {:pre [(pos? x)]})", "(fn* ([x] {:pre [(pos? x)]}))"},
  };
  expectExpansions(cases);
}

// The expander has to follow scope through each form that binds a name: let, fn parameters, letfn
// names and catch are tried here. The hiding ends with the form that bound the name. In the third
// row the second top-level when is expanded again, although the same expander handled the let
// before it.
TEST(Macros, ALocalHidesAMacroOfItsName) {
  const Case cases[] = {
      {"(let [when (fn [a b] a)] (when 1 2))", "(let* [when (fn* ([a b] a))] (when 1 2))"},
      {"(fn [and] (and 1 2))", "(fn* ([and] (and 1 2)))"},
      {"(let [when f] 1) (when 1 2)", "(let* [when f] 1)\n(if 1 (do 2))"},
      // A qualified name is always the macro.
      {"(let [when f] (clojure.core/when 1 2))", "(let* [when f] (if 1 (do 2)))"},
      // Special forms are never hidden.
      {"(let [if f] (if 1 2 3))", "(let* [if f] (if 1 2 3))"},
      {"(letfn [(cond [] 1)] (cond))", "(letfn* [cond (fn* cond ([] 1))] (cond))"},
      {"(try 1 (catch Exception or (or 1 2)))", "(try 1 (catch Exception or (or 1 2)))"},
  };
  expectExpansions(cases);
}

// Wrong counts and missing parts are mostly placed at the call, and bad parts at the part. The
// rows pin the exact column, so moving a check to another form changes the expected text even when
// the message stays the same.
TEST(Macros, MalformedCallsAreLocatedErrors) {
  // For (let [a 1 2 3] a) the vector opens at column 6 and the 2 is at 11, so the error names the
  // bad binding and not the vector. For a repeated case constant the second use is reported: in
  // (case x 1 :a 1 :b) the constants are at 9 and 14, and the error is at 14.
  const Case cases[] = {
      {"(when)", "1:1: Wrong number of args (0) passed to: clojure.core/when"},
      {"(if-not a b c d)", "1:1: Wrong number of args (4) passed to: clojure.core/if-not"},
      {"(for [x xs])", "1:1: Wrong number of args (1) passed to: clojure.core/for"},
      {"(let x 1)", "1:6: let requires a vector for its binding"},
      {"(let)", "1:1: let requires a vector for its binding"},
      {"(let [a 1 b] a)", "1:6: let requires an even number of forms in binding vector"},
      {"(let [a 1 2 3] a)", "1:11: Unsupported binding form: 2"},
      {"(let [a/b 1] a)", "1:7: Can't let qualified name: a/b"},
      {"(let [[a & b c] v] a)", "1:14: Unsupported binding form, only :as can follow & parameter"},
      {"(loop [a] a)", "1:7: loop requires an even number of forms in binding vector"},
      {"(binding x 1)", "1:10: binding requires a vector for its binding"},
      {"(binding [a] 1)", "1:10: binding requires an even number of forms in binding vector"},
      {"(binding [[a] 1] a)", "1:11: binding requires a symbol for each var"},
      {"(with-open [r] r)", "1:12: with-open requires an even number of forms in binding vector"},
      {"(with-open [[a] 1] a)", "1:1: with-open only allows Symbols in bindings"},
      {"(with-open r r)", "1:12: with-open requires a vector for its binding"},
      {"(doseq [x] x)", "1:8: doseq requires an even number of forms in binding vector"},
      {"(doseq [x xs :until 1] x)", "1:14: Invalid 'doseq' keyword :until"},
      {"(for [x xs :until 1] x)", "1:12: Invalid 'for' keyword :until"},
      {"(dotimes [i 1 2] i)", "1:10: dotimes requires exactly 2 forms in binding vector"},
      {"(if-let [a 1 b 2] a)", "1:9: if-let requires exactly 2 forms in binding vector"},
      {"(cond a)", "1:1: cond requires an even number of forms"},
      {"(case x 1 :a 1 :b)", "1:14: Duplicate case test constant: 1"},
      {"(case x (1 2) :a 2 :b)", "1:18: Duplicate case test constant: 2"},
      {"(cond-> x a)", "1:1: Assert failed: (even? (count clauses))"},
      {"(defn \"f\" [x] x)", "1:7: First argument to defn must be a symbol"},
      {"(defn f)", "1:1: Parameter declaration missing"},
      {"(defn f x x)", "1:9: Parameter declaration x should be a vector"},
      {"(fn (x) x)", "1:6: Parameter declaration x should be a vector"},
      {"(fn [a 1] a)", "1:8: Unsupported binding form: 1"},
      {"(fn* [a & b c] a)", "1:13: Unexpected parameter"},
      {"(fn* [a & b & c] a)", "1:13: Invalid parameter list"},
      {"(fn* ([a] 1) ([b] 2))", "1:14: Can't have 2 overloads with same arity"},
      {"(fn ([a & b] 1) ([a & c] 2))", "1:17: Can't have more than 1 variadic overload"},
      {"(fn ([a & b] 1) ([a b c] 2))", "1:17: Can't have fixed arity function with more params than variadic function"},
      {"(declare 1)", "1:10: First argument to def must be a Symbol"},
      {"(letfn [f] 1)", "1:9: Invalid letfn binding f, expected (name [params*] exprs*)"},
      {"(let* [1 2] 1)", "1:8: Bad binding form, expected symbol, got: 1"},
      {"(loop* [a 1 b] 1)", "1:8: Bad binding form, expected matched symbol expression pairs"},
      {"(try (catch Exception e 1) 2)", "1:28: Only catch or finally clause can follow catch in try expression"},
      {"(try 1 (finally 2) (catch Exception e 3))", "1:8: finally clause must be last in try expression"},
      {"(.m)", "1:1: Malformed member expression, expecting (.member target ...)"},
      // Inside what a macro made, the error still points at the user's form.
      {"(when a (let [x] x))", "1:14: let requires an even number of forms in binding vector"},
      {"(-> [a] (let a))", "1:5: let requires an even number of forms in binding vector"},
  };
  // In the last row -> moves [a] into the let call, yet the vector keeps the place where the user
  // wrote it, column 5, and the error is reported there.
  expectErrors(cases);
}

// What a macro makes is placed where the form it came from is, and the
// user's forms keep their places.
TEST(Macros, ExpansionsKeepTheirSourcePositions) {
  // The offsets checked below count from 0 in this text: a is at 4, (f 1) at 8, (g 2) at 16 and
  // the name g at 17.
  const std::string_view source = "(-> a\n  (f 1)\n  (g 2))";
  const ReadResult read = readClojure(source);
  CljArena arena;
  macros::MacroExpander expander(arena);
  const CljVal result = expander.expand(read.forms[0]);
  // (g (f a 1) 2): the outer call is the step (g 2), the inner (f 1).
  ASSERT_EQ(printValue(result), "(g (f a 1) 2)");
  EXPECT_EQ(result.offset, source.find("(g 2)"));
  // The name keeps its own place, one past the parenthesis of its step, so list and name are told
  // apart: 16 for the call and 17 for g.
  EXPECT_EQ(result.items()[0].offset, source.find("g 2"));
  EXPECT_EQ(result.items()[1].offset, source.find("(f 1)"));
  // The a is now two calls deep but is still placed at 4, where it was written. Threading must not
  // give it the place of the step that took it in.
  EXPECT_EQ(result.items()[1].items()[1].offset, source.find("a"));

  const std::string_view made = "(when x\n  (inc y))";
  const ReadResult when = readClojure(made);
  // The same expander takes a form of a second source. Offsets come from the forms it is given, so
  // they count from the start of the new text.
  const CljVal ifForm = expander.expand(when.forms[0]);
  ASSERT_EQ(printValue(ifForm), "(if x (do (inc y)))");
  // The if, its name and the do were not written by the user, so they take the place of the when
  // call, offset 0. The user's (inc y) keeps its own, 10. Item 0 of a list is its head, so
  // items()[2] is the do and items()[1] within that is its first argument.
  EXPECT_EQ(ifForm.offset, 0u);
  EXPECT_EQ(ifForm.items()[0].offset, 0u);
  EXPECT_EQ(ifForm.items()[2].offset, 0u);
  EXPECT_EQ(ifForm.items()[2].items()[1].offset, made.find("(inc y)"));
}

// Three sizes of input are tried: a long chain that has to work, a deep nesting that has to be
// refused, and a growth in size that has to be stopped before it uses up memory.
TEST(Macros, LongChainsCostTheirLength) {
  // A cond of many clauses is walked as a chain, not as nesting.
  std::string cond = "(cond";
  for (int i = 0; i < 20000; ++i) cond += " (= x " + std::to_string(i) + ") " + std::to_string(i);
  cond += ")";
  // The expansion is 20000 ifs, each in the else place of the one before, and it has to be both
  // built and printed without reaching the nesting limit tested next.
  const std::string result = expanded(cond);
  EXPECT_TRUE(result.starts_with("(if (= x 0) 0 (if (= x 1) 1 (if")) << result.substr(0, 80);
  // The last if closes itself within the first string, and each of the 19999 ifs around it adds
  // one closing parenthesis. Only the ends are compared, and a failure prints just 80 characters
  // of the very long text.
  EXPECT_TRUE(result.ends_with("(if (= x 19999) 19999 nil)" + std::string(20000 - 1, ')')))
      << result.substr(result.size() - 80);

  // Nesting that the source does not write flat is bounded.
  std::string threaded = "(-> x";
  // The source is a single flat list, but every step wraps the previous result, giving (f (f ...
  // x)) 5000 calls deep. This depth is in the arguments, not along an else chain, and so it counts
  // towards the limit that 20000 cond clauses do not reach.
  for (int i = 0; i < 5000; ++i) threaded += " f";
  threaded += ")";
  // Only the end of the message is checked, which leaves the position open. A run without an error
  // returns "(no error)" and fails here.
  EXPECT_TRUE(expansionError(threaded).ends_with(": Form nested too deeply after macro expansion"))
      << expansionError(threaded);

  // A body that expansion copies, nested in itself, would double at each
  // level: it ends in an error instead.
  std::string nested = "x";
  // Each level adds 13 characters to the source, so 30 levels stay under 400, but a for writes its
  // body twice. Expanded in full, the innermost x would appear 2^30 times, over a billion, so the
  // limit has to stop the work while it is under way and not after the result is built.
  for (int i = 0; i < 30; ++i) nested = "(for [x xs] " + nested + ")";
  EXPECT_TRUE(expansionError(nested).ends_with(": Macro expansion too large")) << expansionError(nested);
}

}  // namespace
}  // namespace pellux
