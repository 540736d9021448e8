; A hash set of 100,000 longs (the multiples of 3 below 300,000) built by
; conj, then each of 0 .. 299,999 tested with contains?, in chunks.
(defn add-from [i n s] (if (< i n) (add-from (inc i) n (conj s (* 3 i))) s))
(defn add-all [c s] (if (< c 10) (add-all (inc c) (add-from (* c 10000) (* (inc c) 10000) s)) s))
(defn test-from [s i n acc] (if (< i n) (test-from s (inc i) n (if (contains? s i) (inc acc) acc)) acc))
(defn test-all [s c acc] (if (< c 30) (test-all s (inc c) (test-from s (* c 10000) (* (inc c) 10000) acc)) acc))
(defn bench-work [] (let [s (add-all 0 #{})] (+ (count s) (test-all s 0 0))))
(println (bench-work))
