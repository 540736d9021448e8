; first of a number: no sequence can be made from it.
(println (first [1 2]))
(println (first 12))
