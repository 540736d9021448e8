; case with constants of every literal kind, lists of alternatives and a
; default.
(defn kind-of [x]
  (case x
    1 "the long one"
    2.5 "a double"
    "s" "a string"
    :k "a keyword"
    sym "a symbol"
    \c "a character"
    nil "nil"
    true "true"
    [1 2] "a vector"
    {:a 1} "a map"
    #{1} "a set"
    (10 20 30) "ten, twenty or thirty"
    ("x" "y") "x or y"
    "something else"))
(doseq [x [1 2.5 "s" :k 'sym \c nil true [1 2] '(1 2) {:a 1} #{1} 10 30 "y" 99 false :other]]
  (println (pr-str x) "->" (kind-of x)))

(defn day-type [d]
  (case d
    (:sat :sun) :weekend
    (:mon :tue :wed :thu :fri) :weekday))
(println (day-type :sat) (day-type :wed))

(println (case 3 3 :three) (case (+ 1 1) 2 (str "two" "!") :no))
(println (case 'quote quote :the-quote-symbol :other))
(println (case "abc" "abc" (do (println "matched") 1) 2))
