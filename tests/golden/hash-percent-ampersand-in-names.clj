(def a# 1)
(def b% 100)
(def c& 5)
(println "sum:" (+ a# b% c&))
