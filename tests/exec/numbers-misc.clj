; inc, dec, abs and negation on every number kind, and the identities of
; + and *.
(println (inc 0) (inc -1) (dec 0) (dec 1.5) (inc (/ 1 3)) (dec (/ 1 3)))
(println (abs -3) (abs 3) (abs -2.5) (abs -0.0) (abs (/ -2 3)) (abs 0))
(println (- 3) (- -3) (- 0) (- 0.0) (- 2.5) (- (/ 1 2)))
(println (+) (*) (+ 5) (* 5) (+ 1 2 3 4 5) (* 1 2 3 4 5) (- 10 1 2 3))
(println (+ 0.5 0.5) (* 2 2.5) (- 1 0.25 0.25) (/ 9 3 3) (/ 9 3 2))
