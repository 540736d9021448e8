; A big integer from ratio arithmetic makes every later product big:
; factorials and powers far beyond 64 bits, exact.
(def one (* (/ 1 2) 2))

(defn fact [n]
  (if (zero? n) one (* n (fact (dec n)))))

(println (fact 0) (fact 20))
(println (fact 21))
(println (fact 30))
(println (str (fact 25)))

(defn pow [b e]
  (if (zero? e) one (* b (pow b (dec e)))))

(println (pow 2 64) (pow 2 100))
(println (- (pow 2 64) (pow 2 64)) (quot (pow 2 100) (pow 2 90)))
(println (* 4611686018427387904 (* one 2)) (+ 9223372036854775807 one))
(println (/ (fact 22) (fact 20)) (/ (pow 2 70) (pow 6 3)))
