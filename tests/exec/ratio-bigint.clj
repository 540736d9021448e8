; Ratio arithmetic that comes out whole gives a big integer: print shows the
; N, str alone does not, and the N spreads through later arithmetic.
(def four (* (/ 4 3) 3))
(println four)
(println (str four) (str [four]) [four])
(println (- (/ 1 2) (/ 1 2)) (* (/ 2 3) (/ 3 2)) (/ (/ 1 2) (/ 1 4)) (+ (/ 1 2) (/ 1 2)))
(println (+ four 1) (* four 2) (- four 10) (inc four) (dec four) (- four))
(println (/ four 2) (/ four 8) (/ four 6) (quot four 3) (rem four 3) (mod (- four) 3))
(println (= four 4) (= four 4.0) (< four 5) (zero? (- four 4)) (even? four) (odd? four))
(println (max four 3) (max 3 four) (min four 5.0) (abs (- four)))
(println (* four 0.5) (+ four (/ 1 2)))
(println (* four 2305843009213693951))
