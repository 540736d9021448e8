; Nothing on standard input: nil at once, from every reader of it.
(prn (read-line))
(prn (line-seq (java.io.BufferedReader. *in*)))
(prn (slurp *in*))
