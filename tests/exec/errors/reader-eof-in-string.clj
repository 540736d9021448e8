; The string is never closed.
(println "start")
(println "unclosed)
