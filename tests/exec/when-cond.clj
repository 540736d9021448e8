; when and cond return their values; when runs its body in order.
(println (when true 1) (when false 1) (when nil 1) (when 0 :zero-is-true))
(println (when true (print "side ") 2))
(println (cond true 1) (cond false 1) (cond) (cond nil 1 false 2))
(defn sign [n]
  (cond
    (neg? n) "negative"
    (zero? n) "zero"
    :else "positive"))
(println (sign -5) (sign 0) (sign 7) (sign -0.5) (sign (/ 1 2)))
(defn classify [x]
  (cond
    (nil? x) :nothing
    (= x "s") :the-string
    (empty? x) :empty
    :else (count x)))
(println (classify nil) (classify "s") (classify []) (classify [1 2 3]) (classify "abcd"))
(println (cond (= 1 2) "no" (= 1 1) "yes" :else "never"))
(println (cond 1 (println "body runs") :else 2))
(when (> 3 2)
  (println "first")
  (println "second"))
