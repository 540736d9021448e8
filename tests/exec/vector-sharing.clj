; Vectors are persistent: conj onto a vector that others still hold leaves
; theirs as it was, at every size (the trie's levels begin at 32 and 1056
; elements), and twenty thousand conj onto one old vector stay cheap.
(defn build [n acc] (if (zero? n) acc (build (dec n) (conj acc (- 0 n)))))
(defn upto [i n acc] (if (< i n) (upto (inc i) n (conj acc i)) acc))
(defn grow [i n v] (if (< i n) (grow (inc i) n (upto (* i 100) (* (inc i) 100) v)) v))
(defn sum-from [v i n acc] (if (< i n) (sum-from v (inc i) n (+ acc (nth v i))) acc))
(defn sum-nth [v i acc]
  (if (< i (count v)) (sum-nth v (+ i 1000) (sum-from v i (min (count v) (+ i 1000)) acc)) acc))
(def big (grow 0 60 []))
(println (count big) (nth big 0) (nth big 31) (nth big 32) (nth big 1055) (nth big 1056) (nth big 5999))
(println (sum-nth big 0 0))
(def a (conj big :a))
(def b (conj big :b))
(println (count big) (count a) (count b) (nth a 6000) (nth b 6000) (= a b) (= (rest a) (rest b)))
(println (nth (conj (conj big 1) 2) 6001) (nth (conj a 1) 6001) (count (conj b 1 2 3)))
(defn branch [i n base acc]
  (if (< i n) (branch (inc i) n base (+ acc (nth (conj base i) (count base)))) acc))
(defn branches [k acc] (if (< k 20) (branches (inc k) (branch (* k 1000) (* (inc k) 1000) big acc)) acc))
(println (branches 0 0))
(println (build 3 []) (build 3 (rest [9 8])) (conj (build 2 []) (build 2 [])))
(println (= (upto 0 40 []) (rest (upto -1 40 []))) (first (rest (rest big))) (count (rest big)))
