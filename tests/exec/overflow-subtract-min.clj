; Subtracting the smallest long overflows even where the difference fits:
; Clojure's generic subtraction negates the second number first. (With both
; numbers written as literals its compiler subtracts directly and gives
; 9223372036854775807.)
(def small -9223372036854775808)
(println (- small -1))
(println (- -1 small))
