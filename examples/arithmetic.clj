; Nested operators keep the grouping of the source.
(println (* (+ 1 2) 3))
(println (- 100 (* 7 (- 9 3))))
(println (+ 1 2 3 4))
(println (/ 10 4))
(println (< 1 2))
(println (= (* 2 21) 42))
