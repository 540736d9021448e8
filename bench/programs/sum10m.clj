; The sum of 0 .. 9,999,999 by recursion in chunks of 10,000, so that no
; chain of calls is deeper than 10,000 (clojure needs -Xss16m for it).
(defn sum-range [a b acc] (if (< a b) (sum-range (inc a) b (+ acc a)) acc))
(defn sum-chunks [i n acc]
  (if (< i n) (sum-chunks (inc i) n (sum-range (* i 10000) (* (inc i) 10000) acc)) acc))
(println (sum-chunks 0 1000 0))
