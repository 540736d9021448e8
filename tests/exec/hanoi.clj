; Towers of Hanoi: the moves for three discs and the count for ten.
(defn hanoi [n from to via]
  (when (pos? n)
    (hanoi (dec n) from via to)
    (println "move disc" n "from" from "to" to)
    (hanoi (dec n) via to from)))

(defn moves [n] (if (zero? n) 0 (+ 1 (* 2 (moves (dec n))))))

(hanoi 3 :a :c :b)
(println (moves 10))
