; Local names with let, inside a function and at the top level.
(defn hypotenuse-squared [a b]
  (let [aa (* a a)
        bb (* b b)]
    (+ aa bb)))

(let [x 10
      y (+ x 5)]
  (println "x = " x)
  (println "y = " y)
  (println "sum = " (hypotenuse-squared x y)))
