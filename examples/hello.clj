; The smallest program: one line of output.
(println "Hello, World!")
