; A numeral converter called with one argument too many.
(defn ->roman
  ([n] (->roman n []))
  ([n acc]
   (let [[[v s]] (filter #(<= (first %) n) [[10 "X"] [9 "IX"] [5 "V"] [4 "IV"] [1 "I"]])]
     (if (zero? n) (apply str acc) (recur (- n v) (conj acc s))))))
(println (->roman 14))
(println (map ->roman [3 9 27]))
(println (->roman 14 [] :extra))
