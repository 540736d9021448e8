; assert with a message, then one that fails.
(defn average [xs]
  (assert (seq xs))
  (/ (apply + xs) (count xs)))
(println (average [1 2 3 4]))
(assert (= 4 (+ 2 2)))
(println (average []))
