; Walking lists and vectors with first, rest and empty?.
(defn sum [xs] (if (empty? xs) 0 (+ (first xs) (sum (rest xs)))))
(defn product [xs] (if (empty? xs) 1 (* (first xs) (product (rest xs)))))
(defn my-reverse [xs acc] (if (empty? xs) acc (my-reverse (rest xs) (conj acc (first xs)))))
(defn my-last [xs] (if (empty? (rest xs)) (first xs) (my-last (rest xs))))
(defn index-of [xs x i]
  (cond (empty? xs) -1 (= (first xs) x) i :else (index-of (rest xs) x (inc i))))
(println (sum [1 2 3 4]) (sum '(1.5 2.5)) (sum []) (sum [(/ 1 2) (/ 1 3)]))
(println (product [1 2 3 4 5]) (product '()))
(println (my-reverse [1 2 3] '()) (my-reverse '(1 2 3) []) (my-last [1 2 3]) (my-last '(:only)))
(println (index-of [:a :b :c] :c 0) (index-of '(1 2) 3 0) (index-of [1 2.0] 2 0))
