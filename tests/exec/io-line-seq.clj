(require '[clojure.java.io :as io])
; read-line and then a reader of *in* take their lines from the same input
; in turn; line-seq realises a line only as the seq is walked.
(prn (read-line))
(def rdr (java.io.BufferedReader. *in*))
(prn (.readLine rdr))
(def lines (line-seq rdr))
(prn (take 2 lines))
(println (count (filter #(clojure.string/starts-with? % "x") lines)))
(prn (last lines))
(prn (line-seq (io/reader *in*)) (read-line))
