; Negating the smallest long overflows (abs of it does not, in Clojure 1.11).
(def small -9223372036854775808)
(println (abs small))
(println (- small))
