; Factorial up to the largest that fits in a long.
(defn fact [n]
  (if (<= n 1)
    1
    (* n (fact (dec n)))))

(defn show [n]
  (when (<= n 20)
    (println (str n "! = " (fact n)))
    (show (inc n))))

(show 0)
