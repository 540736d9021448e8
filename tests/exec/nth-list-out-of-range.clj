; nth with a negative index on a list.
(def l '(a b c))
(println (nth l 0))
(println (nth l -1))
