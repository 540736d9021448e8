; Calling a number held in a var.
(def n 5)
(println "n is" n)
(n 1)
