; Integer division by zero inside a function, after some output.
(defn average [total n]
  (/ total n))
(println "average of 10 over 4:" (average 10 4))
(println "average of 10 over 0:" (average 10 0))
(println "never printed")
