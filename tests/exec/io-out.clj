; *out* and *err* are values that binding rebinds: print and its kin write
; to whatever *out* is, and with-out-str collects it.
(binding [*out* *err*]
  (println "warning:" 1)
  (print "no newline")
  (newline))
(println "back on standard output")
(.write *err* "written to err\n")
(.write *out* "written to out\n")
(prn (with-out-str))
(prn (with-out-str (print "a") (printf "%d-%s" 3 "x") (pr :k "s") (prn 'sym) (println 1 2) (.write *out* "w") (flush)))
(prn (with-out-str (print "outer ") (prn (with-out-str (print "inner"))) (print "end")))
(println (try
           (with-out-str (print "lost") (throw (ex-info "in the middle" {})))
           (catch Exception e (ex-message e))))
(println "standard output still")
(def captured (java.io.StringWriter.))
(binding [*out* captured] (println "into a writer") (print 42))
(prn (str captured))
(binding [*err* *out*] (binding [*out* *err*] (println "err to out")))
(let [err *err*] (binding [*out* err] (println "through a local")))
(flush)
(println (count (with-out-str (dotimes [i 1000] (print i)))))
