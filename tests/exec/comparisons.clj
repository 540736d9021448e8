; Chained comparisons and mixed number kinds.
(println (< 1 2) (< 2 1) (< 1 1) (<= 1 1) (> 2 1) (>= 1 2))
(println (< 1 2 3) (< 1 3 2) (<= 1 1 2) (<= 1 2 1) (> 3 2 1) (> 3 2 2) (>= 3 3 2))
(println (< 1) (> 5) (<= 1) (>= 1))
(println (< 1 1.5 2) (< 1 2.5 (/ 7 2) 4) (< (/ 1 3) 0.34) (> 0.5 (/ 1 3)) (<= 1.0 1))
(println (< -9223372036854775808 9223372036854775807) (> -0.0 0.0) (< -0.0 0.0) (<= -0.0 0.0))
(defn between? [lo x hi] (<= lo x hi))
(println (between? 1 5 10) (between? 1 11 10) (between? 1 1 1))
