; if without a then branch.
(println "start")
(println (if true))
