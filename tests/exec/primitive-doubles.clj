; Math.max/min order 0.0 above -0.0 and double subtraction keeps -0.0, where
; the boxed paths give the other zero; == on two doubles is false for NaN.
(println (max 0.0 -0.0) (min 0.0 -0.0) (max -0.0 0.0) (min -0.0 0.0))
(println (max 0.0 -0.0 -0.0) (min -0.0 0.0 0.0))
(let [nan (/ 0.0 0)]
  (println (max nan 1.0) (max 1.0 nan) (min nan 1.0) (min 1.0 nan))
  (println (= nan nan) (if (= nan nan) "same" "different") (= 0.0 -0.0)))
(defn same [x] (= x x))
(println (same (/ 0.0 0)))
(defn big [a b] (max a b))
(println (big 0.0 -0.0) (max 0.0 0) (max 0 0.0) (min -0.0 0) (min 0 -0.0))
(println (- -0.0 0) (- -0.0 0.0) (- 0 0.0) (- -0.0 (- 0 0)))
(defn minus [a b] (- a b))
(println (minus -0.0 0) (- (minus -0.0 0.0) 0))
(println (- 0.5 (/ 1 2)) (- 1.0 (* (/ 1 2) 2 10000000000 10000000000)) (* 2.5 (minus 1 3)))
; A primitive double local passed on as a value is boxed afresh each time:
; one NaN local is then not identical to itself, a NaN var is.
(let [x (/ 0.0 0)] (println (not= x x) (= [x] [x]) (same x) ((fn [] (= x x)))))
(def nan (/ 0.0 0))
(println (= nan nan) (not= nan nan) (same nan))
