; Newton's method for square roots: a fixed number of double iterations.
(defn improve [guess x] (/ (+ guess (/ x guess)) 2))
(defn iterate-n [guess x n] (if (zero? n) guess (iterate-n (improve guess x) x (dec n))))
(defn sqrt [x] (iterate-n 1.0 x 30))
(println (sqrt 2) (sqrt 9) (sqrt 0.25) (sqrt 1000000))
(println (* (sqrt 2) (sqrt 2)) (= 3.0 (sqrt 9)))
(println (iterate-n 1 2 4))
