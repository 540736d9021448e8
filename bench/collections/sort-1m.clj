; sort of 1,000,000 longs in a scrambled order (i * 7919 mod 1000003, all
; distinct), with a checksum of the order it gives. bench-work is the work,
; making its input included; warm.clj repeats it in one JVM.
(defn bench-work []
  (let [v (mapv #(mod (* % 7919) 1000003) (range 1000000))
        s (vec (sort v))]
    [(nth s 0) (nth s 500000) (nth s 999999) (count s)]))
(println (bench-work))
