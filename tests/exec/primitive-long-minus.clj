; minus(long, long) checks the difference itself; the boxed minus negates
; the subtrahend first, so only that path overflows on Long/MIN_VALUE.
(println (- -1 -9223372036854775808))
(let [m -9223372036854775808 n -1] (println (- n m)))
(println (- 0 -9223372036854775807) (- -9223372036854775807 1))
(println (- 1 2 -9223372036854775807))
(defn sub [a b] (- a b))
(println (sub 5 3))
(println (- -1 (sub 0 -9223372036854775807) 1))
(println (- (abs -1) -9223372036854775808))
