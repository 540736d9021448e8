; Naive recursive Fibonacci, printed on one line with print.
(defn fib [n]
  (if (< n 2)
    n
    (+ (fib (- n 1)) (fib (- n 2)))))

(defn show [i]
  (when (<= i 20)
    (print (fib i) "")
    (show (inc i))))

(show 0)
(println)
(println "fib(25) =" (fib 25))
