; recur inside an argument is not in tail position.
(defn count-up [n]
  (if (< n 10)
    (+ 1 (recur (inc n)))
    n))
(println (count-up 0))
