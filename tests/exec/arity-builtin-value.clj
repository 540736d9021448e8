; A built-in function passed as a value and called with the wrong count.
(defn call-with-two [f] (f 1 2))
(println (call-with-two +))
(println (call-with-two inc))
