; Factorial past the largest long: an ArithmeticException, never a wrap.
(defn fact [n]
  (if (<= n 1)
    1
    (* n (fact (dec n)))))
(println (fact 20))
(println (fact 21))
