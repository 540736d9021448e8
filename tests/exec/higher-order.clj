; Built-in functions as values, passed to and returned from user functions.
(defn twice [f x] (f (f x)))
(println (twice inc 5) (twice dec 5) (twice (fn [x] (* x x)) 3) (twice str "a"))

(defn apply2 [f a b] (f a b))
(println (apply2 + 1 2) (apply2 - 1 2) (apply2 * 3 4) (apply2 / 1 2) (apply2 max 3 9))
(println (apply2 = 1 1) (apply2 < 2 1) (apply2 conj [1] 2) (apply2 list 1 2) (apply2 vector 1 2))
(println (apply2 str "x" 1) (apply2 nth [10 20 30] 2) (apply2 mod -7 2) (apply2 not= 1 2))

(def plus +)
(def show println)
(show (plus 1 2 3) (plus))

(defn pick [which] (if which inc dec))
(println ((pick true) 10) ((pick false) 10))

(def fns [inc dec abs zero? even? count first rest empty? nil? not])
(defn call-all [fs x]
  (when (not (empty? fs))
    (print ((first fs) x) "")
    (call-all (rest fs) x)))
(call-all [inc dec abs zero? even? odd? pos? neg?] -4)
(println)
(call-all [count first rest empty? nil? not] [7 8])
(println)
(println ((nth fns 0) 1) ((first (list + -)) 1 2) ((fn [op] (op 10 3)) quot))
(println (twice (fn [v] (conj v (count v))) []))
