(defn f [x] (/ x 0.0))
(println (f -2))
(println (f "one"))
