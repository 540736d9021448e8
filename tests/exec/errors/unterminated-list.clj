; The last list is never closed.
(println "start")
(defn f [x]
  (+ x 1)
