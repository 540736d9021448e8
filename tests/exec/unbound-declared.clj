; A declared function called before it is defined.
(declare later)
(println "calling later")
(println (later 1))
(defn later [x] x)
