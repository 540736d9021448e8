; Calling nil is a NullPointerException in Clojure.
(def f nil)
(println "f is" f)
(println (f))
