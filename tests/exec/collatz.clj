; Collatz sequence lengths, with even?, quot and a running maximum.
(defn steps [n]
  (cond
    (= n 1) 0
    (even? n) (inc (steps (quot n 2)))
    :else (inc (steps (+ (* 3 n) 1)))))

(defn best [i limit best-n best-steps]
  (if (> i limit)
    [best-n best-steps]
    (let [s (steps i)]
      (if (> s best-steps)
        (best (inc i) limit i s)
        (best (inc i) limit best-n best-steps)))))

(println (steps 1) (steps 6) (steps 27) (steps 97))
(println (best 1 1000 1 0))
