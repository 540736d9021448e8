; Several thousand lines of output, more than any output buffer holds at
; once, printed in chunks that keep the recursion shallow.
(defn show-range [from to]
  (when (<= from to)
    (println from (* from from) (str "#" from))
    (show-range (inc from) to)))

(defn show-chunks [from to]
  (when (<= from to)
    (show-range from (min to (+ from 499)))
    (show-chunks (+ from 500) to)))

(show-chunks 1 5000)
(println "done")
