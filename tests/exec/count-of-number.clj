; count of a number is not supported.
(println (count "four"))
(println (count 4))
