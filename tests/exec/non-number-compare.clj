; A keyword in a comparison.
(println (< 1 2))
(println (< 1 :two))
