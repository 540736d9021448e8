; mod by zero.
(println (mod 7 3))
(println (mod 7 0))
