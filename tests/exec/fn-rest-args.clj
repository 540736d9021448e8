; Rest parameters: a seq of the arguments after the fixed ones, nil when
; there are none.
(defn rest-of [a & more] more)
(prn (rest-of 1))
(prn (rest-of 1 2))
(prn (rest-of 1 2 3))
(println (nil? (rest-of 1)) (seq? (rest-of 1 2)) (count (rest-of 1 2 3 4)))

(defn join-all [sep & parts]
  (loop [acc "" items parts first? true]
    (if (empty? items)
      acc
      (recur (str acc (if first? "" sep) (first items)) (rest items) false))))
(println (join-all ", " "a" "b" "c"))
(println (str "[" (join-all "-") "]"))

(def only-rest (fn [& xs] xs))
(prn (only-rest) (only-rest nil) (only-rest 1 nil 2))

(defn total [& nums]
  (if nums (apply + nums) 0))
(println (total) (total 1 2 3) (apply total [4 5 6]) (apply total 1 2 [3 4]))

(prn (apply list 1 2 [3 4]) (apply vector []) (apply str "a" "b" '("c" "d")))
