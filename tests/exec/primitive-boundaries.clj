; Where a primitive static type stops, Clojure's boxed arithmetic runs
; again: parameters, vars, calls of user functions, mixed if branches,
; when, cond, and overloads that return a Number.
(defn divide [a b] (/ a b))
(def half 0.5)
(println (divide 1 2) (divide 1.0 4))
(println (let [x (+ 1 (divide 2.0 1))] (/ x 4)))
(println (/ (if true 1.0 2) 4) (/ (max 1.0 2) 4) (/ (quot 7.0 (divide 4 2)) 4))
(println (- (max -1 -2) -9223372036854775808) (- (inc -2) -9223372036854775808))
(println (- (quot -1 1) -9223372036854775808) (- (rem -1 2) -9223372036854775808))
(println (- (- 1) -9223372036854775808) (- (+ -1 0) -9223372036854775808))
(println (/ half 1))
(println (/ (when true 1.0) 1) (/ (cond false 2.0 :else 1.0) 1))
(println (/ half 0))
