; A file that is not there, uncaught.
(println "before")
(println (count (slurp "io-slurp-missing.txt")))
