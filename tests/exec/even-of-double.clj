; even? needs an integer.
(println (even? 4))
(println (even? 4.0))
