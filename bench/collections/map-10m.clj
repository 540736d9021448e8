; map over a lazy range of 10,000,000 longs, summed by reduce: the chunked
; seqs of range and map, 32 elements at a time. bench-work is the work;
; warm.clj repeats it in one JVM.
(defn bench-work [] (reduce + (map inc (range 10000000))))
(println (bench-work))
