; fn with a number as a parameter.
(println "start")
(def f (fn [a 1] a))
