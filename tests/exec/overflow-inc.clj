; inc of the largest long overflows.
(def big 9223372036854775807)
(println (dec big))
(println (inc big))
