; let bindings in a list instead of a vector.
(println "start")
(let (x 1) x)
