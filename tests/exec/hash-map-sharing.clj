; Hash maps and sets are persistent: assoc, dissoc, conj and disj onto one
; that others still hold leave theirs as it was, at the sizes where the
; trie's nodes change kind (an array node once a node has more than 16
; slots in use, a node below where keys share their low hash bits), and
; two thousand assoc onto one old map leave it whole.
(def m1000 (reduce (fn [m i] (assoc m i (* 2 i) (str "k" i) i (keyword (str "w" i)) [i])) {} (range 1000)))
(def m3000 (reduce (fn [m i] (assoc m i (- i) (str "k" i) (inc i))) m1000 (range 500 3000)))
(def m-less (reduce dissoc m3000 (range 0 3000 3)))
(defn total [m] (reduce + (map (fn [[k v]] (cond (number? k) (+ k v) (vector? v) (first v) :else v)) m)))
(println (count m1000) (count m3000) (count m-less))
(println (total m1000) (total m3000) (total m-less))
(println (get m1000 700) (get m3000 700) (get m-less 700) (get m-less 701) (get m1000 "k999") (get m3000 "k999")
         (get m1000 :w5) (get m-less :w5))
(println (take 12 (keys m1000)))
(println (take 12 (keys m-less)))
(println (= m1000 (into {} (seq m1000))) (= m3000 m-less) (= (hash m1000) (hash (into {} (reverse (seq m1000))))))
(println (hash m1000) (hash m3000) (hash m-less))
(def branched (reduce (fn [acc i] (+ acc (count (assoc m1000 (+ 5000 i) i)) (count (dissoc m1000 i)))) 0 (range 2000)))
(println branched (count m1000) (total m1000))
(def s1 (reduce conj #{} (range 0 3000 2)))
(def s2 (reduce conj s1 (range 0 6000 3)))
(def s3 (reduce disj s2 (range 0 6000 4)))
(println (count s1) (count s2) (count s3) (contains? s1 3) (contains? s2 3) (contains? s3 4) (contains? s3 6))
(println (take 10 s1) (take 10 s3))
(println (= s1 (set (range 0 3000 2))) (hash s1) (hash s3))
