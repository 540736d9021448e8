; A vector of 1,000,000 longs built by conj and summed by nth, in chunks of
; 10,000 so that no chain of calls is deeper than that (clojure needs
; -Xss16m for it). bench-work is the work; warm.clj repeats it in one JVM.
(defn build-from [i n v] (if (< i n) (build-from (inc i) n (conj v i)) v))
(defn build [c v] (if (< c 100) (build (inc c) (build-from (* c 10000) (* (inc c) 10000) v)) v))
(defn sum-from [v i n acc] (if (< i n) (sum-from v (inc i) n (+ acc (nth v i))) acc))
(defn sum-all [v c acc] (if (< c 100) (sum-all v (inc c) (sum-from v (* c 10000) (* (inc c) 10000) acc)) acc))
(defn bench-work [] (let [v (build 0 [])] (+ (count v) (sum-all v 0 0))))
(println (bench-work))
