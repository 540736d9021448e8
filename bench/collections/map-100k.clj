; A hash map of 100,000 keys, 50,000 longs and 50,000 strings, built by
; assoc and read back by get, in chunks of 10,000 calls deep at most.
(defn put-from [i n m] (if (< i n) (put-from (inc i) n (assoc m i i (str "k" i) i)) m))
(defn put-all [c m] (if (< c 5) (put-all (inc c) (put-from (* c 10000) (* (inc c) 10000) m)) m))
(defn get-from [m i n acc] (if (< i n) (get-from m (inc i) n (+ acc (get m i) (get m (str "k" i)))) acc))
(defn get-all [m c acc] (if (< c 5) (get-all m (inc c) (get-from m (* c 10000) (* (inc c) 10000) acc)) acc))
(defn bench-work [] (let [m (put-all 0 {})] (+ (count m) (get-all m 0 0))))
(println (bench-work))
