; The Ackermann function for small arguments.
(defn ack [m n]
  (cond
    (zero? m) (inc n)
    (zero? n) (ack (dec m) 1)
    :else (ack (dec m) (ack m (dec n)))))

(println (ack 0 0) (ack 1 2) (ack 2 3) (ack 3 3))
