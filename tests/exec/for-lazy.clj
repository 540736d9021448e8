; for: several bindings, :let :when :while, destructuring, and laziness:
; nothing is computed until it is asked for, and a chunk of a vector at a
; time.
(prn (for [x [1 2 3]] (* x x)))
(prn (for [x [1 2] y [:a :b]] [x y]))
(prn (for [x [1 2 3 4 5 6] :when (odd? x)] x))
(prn (for [x [1 2 3 4 5 6] :while (< x 4)] x))
(prn (for [x [1 2 3] :let [y (* 10 x)] :when (not= y 20)] y))
(prn (for [x [3 2 1] y [1 2 3] :while (<= y x)] [x y]))
(prn (for [x []] x) (for [x nil] x) (for [c "ab"] c))
(prn (for [x '(1 2 3)] (inc x)))
(prn (for [[a b] [[1 2] [3 4]]] (* a b)))
(prn (for [{:keys [n]} [{:n 1} {:n 2}] :let [[sq] [(* n n)]]] sq))

(def realized (atom []))
(def squares (for [x [1 2 3]] (do (swap! realized conj x) (* x x))))
(println "before:" @realized)
(println "first:" (first squares) @realized)
(println "all:" squares @realized)

(def from-list (for [x '(1 2 3)] (do (swap! realized conj (- x)) x)))
(println (first from-list) @realized)
(println (seq? squares) (count (for [x [1 2] y [3 4] z [5 6]] [x y z])))
