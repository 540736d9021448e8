; A function that names itself for recursion, letfn for functions that
; call each other, and the self name shadowing an outer definition.
(def fact
  (fn fact [n]
    (if (<= n 1) 1 (* n (fact (dec n))))))
(println (fact 10) (fact 20))

(println ((fn fib [n] (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2))))) 20))

(letfn [(ev? [n] (if (zero? n) true (od? (dec n))))
        (od? [n] (if (zero? n) false (ev? (dec n))))]
  (println (ev? 10) (od? 7) (ev? 7)))

(defn collatz-steps [start]
  (letfn [(step [n] (if (even? n) (quot n 2) (+ 1 (* 3 n))))
          (walk [n steps] (if (= n 1) steps (walk (step n) (inc steps))))]
    (walk start 0)))
(println (collatz-steps 27) (collatz-steps 1))

(defn outer [x] (str "outer " x))
(let [f (fn outer [x] (if (> x 0) (outer (dec x)) "inner reached zero"))]
  (println (f 3) (outer 3)))

(letfn [(countdown [n] (if (pos? n) (cons n (countdown (dec n))) '()))]
  (prn (countdown 5)))
