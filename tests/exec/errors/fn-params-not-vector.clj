; fn parameters in a list.
(println "start")
(def f (fn (x) x))
