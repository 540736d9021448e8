; Lines that end in CR LF, as a file saved on Windows has them.
(defn twice [x]
  (* 2 x))

(println "crlf" (twice 21))  ; a comment before the CR LF
(println "tab	inside" [1	2])
