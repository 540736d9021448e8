; max and min return one of their arguments unchanged, and on a tie the
; later one wins, whatever the kinds. (Clojure compiles max of two double
; literals to Java's Math.max, which puts -0.0 below 0.0; the zeros here pass
; through parameters, as values in a program do.)
(println (max 1 1.0) (max 1.0 1) (min 1 1.0) (min 1.0 1))
(println (max 1 2 3) (min 3 1 2) (max 5) (min -5) (max -1 -2) (min -1 -2))
(println (max 1 2.0) (max 2.0 1) (min 1 2.0) (min 2.0 1))
(println (max 1 2 1.0) (max 2 2.0 2) (min 1 1.0 1))
(println (max (/ 1 2) 0.4) (min (/ 1 2) 0.6) (max (/ 1 3) (/ 1 2)) (min 0 (/ -1 2)))
(defn max2 [a b] (max a b))
(defn min2 [a b] (min a b))
(println (max2 -0.0 0.0) (max2 0.0 -0.0) (min2 -0.0 0.0) (min2 0.0 -0.0))
(println (max 9223372036854775807 -9223372036854775808) (min 0.5 0.25 1))
