; defn with a name only.
(println "start")
(defn f)
