; A string in arithmetic.
(defn total [a b] (+ a b))
(println (total 1 2))
(println (total 1 "2"))
