; An unknown name in the body of a function that is never called.
(println "start")
(defn f [x]
  (+ x y))
