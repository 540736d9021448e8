; Numeric contagion: a double anywhere makes a double, a ratio with
; integers stays exact.
(println (+ 1 2.0) (* 2 0.5) (- 5 5.0) (/ 6 3.0) (/ 6.0 3) (/ 1 4.0))
(println (+ 1 (/ 1 2)) (+ (/ 1 2) 0.5) (* (/ 1 3) 3.0) (- (/ 1 2) 1.5))
(println (+ 1 2 3.0 4) (* 1 2 3 4 0.5) (+ 0.5 (/ 1 2) 1))
(println (inc 1.5) (dec 0.5) (inc -1.0) (abs -2.5) (- 2.5))
(println (quot 7 2.0) (rem 7.0 2) (mod 7 2.0))
(println (= 2 (+ 1 1.0)) (= 2.0 (+ 1 1.0)) (< 1 1.5 2) (= 1 (* 2 (/ 1 2))))
(println (+ 1 1) (+ 1.0 1.0) (* 1.0 0) (* 0 1.5) (+ -0.0 0))
