; cond with a test and no expression after it.
(defn f [x]
  (cond (pos? x) :positive
        (neg? x)))
(println (f 1))
