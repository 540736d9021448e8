; filter over a lazy range of 10,000,000 longs, summed by reduce: the
; chunked seqs of range and filter. bench-work is the work; warm.clj repeats
; it in one JVM.
(defn bench-work [] (reduce + (filter even? (range 10000000))))
(println (bench-work))
