; The built-in predicates and a user predicate, prime?, on many values.
(println (zero? 0) (zero? 0.0) (zero? -0.0) (zero? 1) (zero? (/ 1 2)))
(println (pos? 1) (pos? 0) (pos? -1) (pos? 0.5) (pos? (/ -1 3)))
(println (neg? -1) (neg? 0) (neg? -0.0) (neg? -2.5) (neg? (/ -1 3)))
(println (even? 0) (even? 2) (even? -2) (even? 3) (odd? 3) (odd? -3) (odd? 0))
(println (nil? nil) (nil? false) (nil? 0) (nil? '()) (nil? []))
(println (empty? []) (empty? '()) (empty? "") (empty? nil) (empty? [nil]) (empty? "x"))

(defn divides? [d n] (zero? (rem n d)))

(defn prime-from? [d n]
  (cond
    (> (* d d) n) true
    (divides? d n) false
    :else (prime-from? (inc d) n)))

(defn prime? [n] (and (> n 1) (prime-from? 2 n)))

(defn primes-to [i limit]
  (when (<= i limit)
    (when (prime? i) (print i ""))
    (primes-to (inc i) limit)))

(primes-to 0 60)
(println)
(println (prime? 1) (prime? 2) (prime? 97) (prime? 91))
