; A :post condition that fails names the condition, with % in it.
(defn half [n]
  {:post [(integer? %)]}
  (/ n 2))
(println (half 4))
(println (half 3))
