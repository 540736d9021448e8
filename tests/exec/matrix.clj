; Matrices as vectors of vectors.
(defn transpose [m] (apply mapv vector m))
(defn mmul [a b]
  (let [bt (transpose b)]
    (mapv (fn [row] (mapv #(reduce + (map * row %)) bt)) a)))
(defn identity-matrix [n]
  (vec (for [i (range n)] (vec (for [j (range n)] (if (= i j) 1 0))))))
(defn mpow [m k]
  (loop [k k, acc (identity-matrix (count m)), base m]
    (cond (zero? k) acc
          (odd? k) (recur (quot k 2) (mmul acc base) (mmul base base))
          :else (recur (quot k 2) acc (mmul base base)))))

(def a [[1 2] [3 4]])
(def b [[5 6] [7 8]])
(println (mmul a b))
(println (transpose [[1 2 3] [4 5 6]]))
(println (identity-matrix 3))
(println (get-in (mpow [[1 1] [1 0]] 40) [0 1]))
(println (get-in (mpow [[1N 1] [1 0]] 100) [0 1]))
(println (mmul [[1/2 1/3]] [[2] [3]]))
(println (mmul [[1.5 2]] [[2.0] [0.25]]))
(println (assoc-in a [1 0] :x) (update-in b [0 1] * 10))
(println (a 1) ((a 1) 0) (get a 5 :none) (nth a 0) (peek a) (pop a))
(println (subvec [0 1 2 3 4 5] 2 4) (conj a [9 9]))
(def det (fn det [m]
           (if (= 1 (count m))
             (first (first m))
             (reduce + (map-indexed
                         (fn [j x]
                           (* (if (even? j) 1 -1) x
                              (det (mapv #(vec (concat (subvec % 0 j) (subvec % (inc j))))
                                         (rest m)))))
                         (first m))))))
(println (det [[2 0 1] [1 3 2] [1 1 1]]) (det [[1/2 1] [1 3]]))
(println (= [[1 2] [3 4]] '((1 2) (3 4))) (hash [1 2]) (hash '(1 2)))
(println (vector? a) (sequential? a) (associative? a) (coll? (first a)))
