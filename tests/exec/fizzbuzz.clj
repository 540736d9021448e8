; FizzBuzz from 1 to 30, with cond and recursion.
(defn fizz [n]
  (cond
    (zero? (mod n 15)) "FizzBuzz"
    (zero? (mod n 3)) "Fizz"
    (zero? (mod n 5)) "Buzz"
    :else n))

(defn run [i limit]
  (when (<= i limit)
    (println (fizz i))
    (run (inc i) limit)))

(run 1 30)
