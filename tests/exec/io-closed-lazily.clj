; A lazy line-seq walked after with-in-str has closed its reader: the
; first line was read at once, the second finds the reader closed.
(println "before")
(def lines (with-in-str "a\nb\n" (line-seq (java.io.BufferedReader. *in*))))
(println (first lines))
(println (count lines))
