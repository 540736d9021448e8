; The arguments of a call with the wrong count are evaluated first, their
; output appears, and then the call fails.
(defn pair [a b] [a b])
(println (pair 1 2))
(pair (println "first argument") (println "second argument") (println "third argument"))
