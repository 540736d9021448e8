; recur must give every loop local a value.
(println (loop [a 1 b 2]
  (if (> a 5) b (recur (inc a)))))
