; conj, rest, first, nth, count and empty? on vectors: conj adds at the
; end, rest gives a sequence (printed with parentheses).
(def v [1 2 3])
(println (conj v 4) (conj [] 1) (conj v 4 5) (conj [[1]] [2]) v)
(println (first v) (rest v) (rest [1 2]) (rest [1]) (rest []) (first []))
(println (nth v 0) (nth v 2) (nth [[1 2] [3 4]] 1) (count v) (count []) (count [[] []]))
(println (empty? v) (empty? []) (empty? [nil]) (empty? (rest [1])))
(println (vector) (vector 1) (vector 1 "a" nil) (vector '(1) [2]))
(println (str (vector 1 "a")) (str (rest [1 "a"])) (str (conj [] "x")))
(println (= (rest [1 2]) '(2)) (= (rest [1 2]) [2]) (conj (rest [1 2 3]) 0))
(println (first (rest (rest v))) (nth (conj v 99) 3) (count (conj v 1 1 1)))
(defn build [n acc] (if (zero? n) acc (build (dec n) (conj acc n))))
(println (build 5 []) (build 5 '()))
