; A string of 100,000 characters walked by nth, counting its \a, 100 times
; over, in chunks of 10,000 calls deep at most.
(defn times5 [s] (str s s s s s))
(defn twice [s n] (if (zero? n) s (twice (str s s) (dec n))))
(defn walk-from [s i n acc] (if (< i n) (walk-from s (inc i) n (if (= (nth s i) \a) (inc acc) acc)) acc))
(defn walk [s c acc] (if (< c 1000) (walk s (inc c) (walk-from s (* (mod c 10) 10000) (* (inc (mod c 10)) 10000) acc)) acc))
(defn bench-work []
  (let [s (twice (times5 (times5 (times5 (times5 "abcde")))) 5)] (+ (count s) (walk s 0 0))))
(println (bench-work))
