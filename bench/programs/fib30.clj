; Naive recursion: two calls and three arithmetic operations per step.
(defn fib [n] (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2)))))
(println (fib 30))
