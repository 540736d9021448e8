; The function combinators of clojure.core.
(def add3 (partial + 1 2))
(println (add3) (add3 10) ((partial str "a" "b") "c" "d"))

(def inc-then-str (comp str inc))
(println (inc-then-str 41) ((comp) 5) ((comp inc) 1) ((comp - *) 2 3 4))
(println ((comp (partial * 2) inc (partial + 10)) 1))

(def not-even? (complement even?))
(println (not-even? 3) (not-even? 4) ((complement nil?) nil))

(println ((juxt inc dec str) 5))
(println ((juxt first count) [7 8 9]))

(def always-7 (constantly 7))
(println (always-7) (always-7 1 2 3) (identity :same) (identity nil))

(def safe-inc (fnil inc 0))
(println (safe-inc nil) (safe-inc 5))
(def greet (fnil (fn [greeting name] (str greeting " " name)) "Hello" "you"))
(println (greet nil nil) (greet "Hi" nil) (greet nil "Ann"))

(def small-positive? (every-pred number? pos? #(< % 10)))
(println (small-positive? 5) (small-positive? 50) (small-positive? -1) (small-positive? 1 2 3))
(def odd-or-big? (some-fn odd? #(> % 100)))
(println (odd-or-big? 3) (odd-or-big? 4) (odd-or-big? 200) (odd-or-big? 2 4 5))

(def calls (atom 0))
(def slow-square (memoize (fn [n] (swap! calls inc) (* n n))))
(println (slow-square 9) (slow-square 9) (slow-square 3) @calls)

(defn countdown [n] (if (zero? n) :done #(countdown (dec n))))
(println (trampoline countdown 100000))
(declare pong)
(defn ping [n] (if (zero? n) "ping done" #(pong (dec n))))
(defn pong [n] (if (zero? n) "pong done" #(ping (dec n))))
(println (trampoline ping 10001) (trampoline pong 10001))

(println (apply max [3 1 4 1 5]) (apply + 1 2 [3 4 5]) (apply str []))
(println (map? {}) ((fn [f & args] (apply f args)) + 1 2))
