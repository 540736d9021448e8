; A double divided by zero throws as an integer division does: the values
; reach / through parameters, where Clojure's generic division runs.
(defn ratio-of [a b] (/ a b))
(println (ratio-of 1.0 4))
(println (ratio-of 1.0 0))
