; defn with a bare name where the parameter vector belongs.
(println "start")
(defn f x x)
