; Elements computed when the set is built collide.
(println #{(inc 1) 1})
(let [x 1]
  (println "checking" x)
  (println #{(inc 0) x}))
