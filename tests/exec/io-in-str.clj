(require '[clojure.java.io :as io])
; with-in-str gives the body an input of its own; a StringReader is a
; reader like any other.
(prn (with-in-str "one\r\ntwo\nthree" [(read-line) (read-line) (read-line) (read-line)]))
(prn (with-in-str "" (read-line)))
(prn (with-in-str "a\nb\n" (doall (line-seq (java.io.BufferedReader. *in*)))))
(prn (with-in-str "x\ny\nz" (read-line) (slurp *in*)))
(prn (line-seq (io/reader (java.io.StringReader. "p\rq"))))
(prn (read-line))
(def r (java.io.BufferedReader. (java.io.StringReader. "1\n2\n")))
(.close r)
(prn (try (.readLine r) (catch java.io.IOException e (ex-message e))))
