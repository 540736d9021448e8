; max and min return one of their arguments unchanged: on a tie between an
; integer and a double the later one wins; two zeros of a double compare as
; -0.0 below 0.0.
(println (max 1 1.0) (max 1.0 1) (min 1 1.0) (min 1.0 1))
(println (max 1 2 3) (min 3 1 2) (max 5) (min -5) (max -1 -2) (min -1 -2))
(println (max 1 2.0) (max 2.0 1) (min 1 2.0) (min 2.0 1))
(println (max 1 2 1.0) (max 2 2.0 2) (min 1 1.0 1))
(println (max (/ 1 2) 0.4) (min (/ 1 2) 0.6) (max (/ 1 3) (/ 1 2)) (min 0 (/ -1 2)))
(println (max -0.0 0.0) (max 0.0 -0.0) (min -0.0 0.0) (min 0.0 -0.0))
(println (max 9223372036854775807 -9223372036854775808) (min 0.5 0.25 1))
