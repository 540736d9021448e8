; A validator that refuses a new value throws IllegalStateException.
(def balance (atom 100 :validator #(>= % 0)))
(swap! balance - 30)
(println @balance)
(swap! balance - 100)
(println "never printed")
