;; The JVM warmed up: loads a data program (its own output discarded), then
;; runs its bench-work RUNS times in this one JVM and prints the median
;; seconds of the second half of the runs, after the JIT has had the first.
;; Usage: java -Xss16m -cp JAR clojure.main warm.clj PROGRAM.clj RUNS
(let [[path runs] *command-line-args*
      runs (Long/parseLong runs)]
  (binding [*out* (java.io.StringWriter.)] (load-file path))
  (let [work (resolve 'user/bench-work)
        times (vec (for [_ (range runs)]
                     (let [t0 (System/nanoTime)]
                       (work)
                       (/ (- (System/nanoTime) t0) 1e9))))
        warm (vec (sort (subvec times (quot runs 2))))]
    (println (nth warm (quot (count warm) 2)))))
