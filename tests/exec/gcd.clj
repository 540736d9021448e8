; Euclid's algorithm, and the least common multiple built on it.
(defn gcd [a b]
  (if (zero? b)
    a
    (gcd b (mod a b))))

(defn lcm [a b]
  (quot (* a b) (gcd a b)))

(println (gcd 48 18) (gcd 17 5) (gcd 0 9) (gcd 1071 462))
(println (lcm 4 6) (lcm 21 6))
(println (gcd 3037000499 2147483647))
