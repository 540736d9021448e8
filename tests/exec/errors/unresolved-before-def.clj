; A function used before its definition without declare.
(println "start")
(defn f [] (g))
(defn g [] 1)
(println (f))
