; Multi-arity, variadic and recursive functions.
(defn greet
  "Greets one or many."
  ([] (greet "world"))
  ([name] (str "Hello, " name "!"))
  ([name & others] (str (greet name) " And " (count others) " more.")))
(println (greet) (greet "Ann") (greet "Ann" "Bob" "Cy"))

(defn sum [& xs] (if xs (reduce + xs) 0))
(println (sum) (sum 1) (apply sum 1 2 [3 4]) (apply + (range 101)))

(defn fact [n] (loop [n n acc 1N] (if (zero? n) acc (recur (dec n) (* acc n)))))
(println (fact 25))

(defn count-down [n] (when (pos? n) (recur (dec n))))
(println (count-down 1000000))

(def fib (memoize (fn [n] (if (< n 2) n (+' (fib (- n 1)) (fib (- n 2)))))))
(println (fib 90) (fib 120))

(letfn [(my-even? [n] (if (zero? n) true (my-odd? (dec n))))
        (my-odd? [n] (if (zero? n) false (my-even? (dec n))))]
  (println (my-even? 100) (my-odd? 7)))

(declare t-odd?)
(defn t-even? [n] (if (zero? n) true #(t-odd? (dec n))))
(defn t-odd? [n] (if (zero? n) false #(t-even? (dec n))))
(println (trampoline t-even? 100001))

(println ((fn self [n] (if (<= n 1) 1 (* n (self (dec n))))) 10))
(println (map #(* % %) [1 2 3]) (map #(+ %1 %2) [1 2] [10 20]) (#(apply str %&) 1 2 3))
(def add3 (partial + 1 2))
(println (add3 4) ((comp inc #(* 2 %)) 5) ((complement even?) 3) ((juxt inc dec) 5))
(println ((constantly 7) 1 2) ((fnil inc 0) nil) ((every-pred pos? even?) 4) ((some-fn neg? zero?) 1))
(defn- private-helper [x] (* x 100))
(println (private-helper 3) (identity :same))

(defn ackermann [m n]
  (cond (zero? m) (inc n)
        (zero? n) (recur (dec m) 1)
        :else (recur (dec m) (ackermann m (dec n)))))
(println (ackermann 2 3))

(defn collatz-len [n] (loop [n n steps 0] (if (= n 1) steps (recur (if (even? n) (quot n 2) (inc (* 3 n))) (inc steps)))))
(println (apply max-key collatz-len (range 1 1000)))
(dotimes [i 3] (print i ""))
(println)
(let [i (atom 0)] (while (< @i 3) (swap! i inc)) (println @i))
(println (loop [i 0 acc 0] (if (< i 100000000) (recur (inc i) (+ acc i)) acc)))
