; Doubles whose shortest round-trip digits JDK 17 does not find: the expected
; output keeps the shortest form (1.0E23), floats-jdk.clojure what Clojure
; on JDK 17 prints.
(println 100000000000000000000000.0)
(println 8410000000000000000000.0)
(println (str 100000000000000000000000.0) [8410000000000000000000.0])
