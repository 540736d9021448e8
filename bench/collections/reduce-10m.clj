; reduce with + over a range of 10,000,000 longs, which range reduces by
; itself. bench-work is the work; warm.clj repeats it in one JVM.
(defn bench-work [] (reduce + (range 10000000)))
(println (bench-work))
