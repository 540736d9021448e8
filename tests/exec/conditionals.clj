; The conditional forms and what each returns when it does not match.
(defn sign [n] (cond (neg? n) :negative (zero? n) :zero :else :positive))
(println (sign -3) (sign 0) (sign 9))
(prn (cond false 1) (cond) (cond nil 1 false 2))

(println (if-not (empty? [1]) "has items" "empty") (if-not true 1))
(println (when-not false "ran") (when-not true "never"))
(println (when (> 3 2) (println "side effect") :value))

(defn lookup [m k] (if-let [v (get m k)] (str "found " v) "missing"))
(println (lookup {:a 1} :a) (lookup {:a 1} :b) (lookup {:f false} :f))
(println (when-let [x (first [7 8])] (* x 2)) (when-let [x (first [])] :never))

(println (if-some [x false] (str "some " x) "none") (if-some [x nil] x "none"))
(println (when-some [x 0] (inc x)) (when-some [x nil] :never))
(println (when-first [x [3 4]] x) (when-first [x []] :never) (when-first [x nil] :never))

(defn classify [n]
  (condp = n
    1 "one"
    2 "two"
    "many"))
(println (classify 1) (classify 2) (classify 5))
(defn bucket [n] (condp > n 10 :small 100 :medium :large))
(println (bucket 5) (bucket 50) (bucket 500))
(defn first-match [pred coll]
  (loop [c (seq coll)] (when c (or (pred (first c)) (recur (next c))))))
(println (condp first-match [1 2 3] #{4 5} :>> inc #{2 3} :>> #(* 10 %) :none))
(println (condp (fn [test v] (contains? test v)) :b #{:a} "a" #{:b} "b"))

(println (and) (or) (and 1 2) (and 1 nil 2) (or nil false) (or nil 7 8))
(println (and true false) (or false true) (not nil) (not 0))
(comment (this is never evaluated (/ 1 0)))
(println (comment anything) (do) (do 1 2 3))
