; A failure after thousands of lines: every line printed before it arrives,
; and then the located message.
(defn show-range [from to]
  (when (<= from to)
    (println "line" from)
    (show-range (inc from) to)))

(defn show-chunks [from to]
  (when (<= from to)
    (show-range from (min to (+ from 499)))
    (show-chunks (+ from 500) to)))

(show-chunks 1 3000)
(println (quot 3000 (- 3000 3000)))
