; \q is no escape of Clojure's strings.
(println "fine\n")
(println "what\q")
