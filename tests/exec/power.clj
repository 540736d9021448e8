; Exponentiation by squaring on integers, doubles and ratios.
(defn square [x] (* x x))
(defn pow [b e]
  (cond
    (zero? e) 1
    (even? e) (square (pow b (quot e 2)))
    :else (* b (pow b (dec e)))))

(println (pow 2 10) (pow 2 62) (pow -3 5) (pow 10 18) (pow 7 0))
(println (pow 2.0 10) (pow 2.0 100) (pow 0.5 10) (pow 10.0 22) (pow 10.0 -0))
(println (pow (/ 1 2) 10) (pow (/ 2 3) 5) (pow (/ -1 2) 3) (pow (/ 3 2) 2))
(println (pow 1.1 2) (pow 2.0 1023) (pow 2.0 1024))
