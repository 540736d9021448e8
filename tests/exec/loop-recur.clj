; loop and recur: accumulators, several locals, recur to the head of a
; function, destructuring loop locals, and a loop as a value.
(defn factorial [n]
  (loop [i n acc 1]
    (if (<= i 1) acc (recur (dec i) (* acc i)))))
(println (factorial 5) (factorial 20) (factorial 1))

(defn gcd [a b] (if (zero? b) a (recur b (mod a b))))
(println (gcd 48 18) (gcd 17 5))

(defn digits [n]
  (loop [n n acc '()]
    (if (< n 10) (cons n acc) (recur (quot n 10) (cons (rem n 10) acc)))))
(prn (digits 12345) (digits 0))

(defn fib-pair [n]
  (loop [[a b] [0 1] k n]
    (if (zero? k) a (recur [b (+ a b)] (dec k)))))
(println (fib-pair 10) (fib-pair 50) (fib-pair 90))

(println (loop [x 0] (if (< x 3) (recur (inc x)) [:stopped-at x])))

(def squares
  (loop [i 0 acc []]
    (if (= i 5) acc (recur (inc i) (conj acc (* i i))))))
(println squares)

(defn sum-to [n] (loop [i 0 s 0] (if (> i n) s (recur (inc i) (+ s i)))))
(println (sum-to 100) (sum-to 0))

(defn find-first-over [limit xs]
  (loop [xs xs]
    (cond (empty? xs) :none
          (> (first xs) limit) (first xs)
          :else (recur (rest xs)))))
(println (find-first-over 3 [1 2 5 7]) (find-first-over 10 [1 2]))

(defn count-down [n & {:keys [step] :or {step 1}}]
  (loop [n n seen []]
    (if (neg? n) seen (recur (- n step) (conj seen n)))))
(println (count-down 5) (count-down 10 :step 3))

(println (loop [a 1.5 n 0] (if (< a 100) (recur (* a a) (inc n)) [a n])))
(println (let [v (loop [i 0] (when (< i 3) (recur (inc i))))] (nil? v)))
