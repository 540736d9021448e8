; A :pre condition that fails ends the program with an AssertionError.
(defn withdraw [balance amount]
  {:pre [(<= amount balance)]}
  (- balance amount))
(println (withdraw 100 30))
(println (withdraw 10 30))
