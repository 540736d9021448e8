; defn whose name is a string.
(println "start")
(defn "f" [x] x)
