; A loop of ten million iterations in constant stack and memory.
(defn sum-below [n]
  (loop [i 0 acc 0]
    (if (< i n) (recur (inc i) (+ acc i)) acc)))
(println (sum-below 10000000))

(defn count-evens [n]
  (loop [i 0 evens 0]
    (if (= i n) evens (recur (inc i) (if (even? i) (inc evens) evens)))))
(println (count-evens 10000000))

(defn deep [n] (if (zero? n) :bottom (recur (dec n))))
(println (deep 10000000))
