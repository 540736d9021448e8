; if with two else branches.
(println "start")
(defn f [c]
  (if c 1 2 3))
