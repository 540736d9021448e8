; declare lets two functions call each other.
(declare my-odd?)

(defn my-even? [n]
  (if (zero? n) true (my-odd? (dec n))))

(defn my-odd? [n]
  (if (zero? n) false (my-even? (dec n))))

(println (my-even? 10) (my-odd? 10) (my-even? 7) (my-odd? 7) (my-even? 0))

(declare ping pong)
(defn ping [n acc] (if (zero? n) acc (pong (dec n) (str acc "i"))))
(defn pong [n acc] (if (zero? n) acc (ping (dec n) (str acc "o"))))
(println (ping 5 "p"))
(println (my-even? 1000))
