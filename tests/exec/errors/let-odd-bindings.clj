; A binding vector with a name and no value.
(println "start")
(defn f [y]
  (let [x] (+ x y)))
