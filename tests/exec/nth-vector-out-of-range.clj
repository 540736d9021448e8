; nth past the end of a vector.
(def v [10 20 30])
(println (nth v 2))
(println (nth v 3))
