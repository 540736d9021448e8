; quot and rem of two primitive longs divide as Java does ("/ by zero",
; Long/MIN_VALUE wrapping); the boxed paths and mod say "Divide by zero".
(defn t [f] (try (f) (catch ArithmeticException e (.getMessage e))))
(println (t #(quot 5 0)) (t #(rem 5 0)) (t #(mod 5 0)) (t #(let [a 5 b 0] (quot a b))) (t #(let [a 5] (quot a 0))))
(defn q [a b] (quot a b))
(println (t #(q 5 0)) (t #(quot 5.0 0)) (t #(rem 5 0.0)) (t #(quot (inc 1) 0)) (t #(/ 5 0)) (t #(quot 5 (dec 1))))
(println (t #(quot 9223372036854775807 0)) (t #(quot -9223372036854775808 -1)) (t #(rem -9223372036854775808 -1)))
