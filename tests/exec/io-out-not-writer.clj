; *out* bound to what is no writer fails where something is printed.
(println "fine")
(binding [*out* 42]
  (println "never"))
