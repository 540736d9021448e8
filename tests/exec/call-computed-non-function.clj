; The head of a call is an expression whose value is no function.
(defn pick [x] (if x inc "not a function"))
(println ((pick true) 1))
(println ((pick false) 1))
