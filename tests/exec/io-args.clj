; The words after the program's name, exactly as given: one with a space,
; an empty one, and one that looks like exec's own option.
(prn *command-line-args*)
(println (count *command-line-args*) (seq? *command-line-args*))
(doseq [arg *command-line-args*] (println (str "[" arg "]")))
(println (clojure.string/join "," (map count *command-line-args*)))
