; do evaluates every form in order and gives the last value; function bodies
; and when bodies do the same.
(println (do))
(println (do 1))
(println (do (print "a ") (print "b ") "c"))
(defn noisy [tag value] (print tag "") value)
(println (+ (noisy "x" 1) (noisy "y" 2) (noisy "z" 3)))
(println [(noisy "first" 1) (noisy "second" 2)])
(println (str (noisy "s1" "p") (noisy "s2" "q")))
(do (println "nested") (do (println "deeper") (do (println "deepest"))))
(defn f [] (println "in f") (println "still in f") :end)
(println (f))
(println (let [a (noisy "let-a" 1) b (noisy "let-b" 2)] (+ a b)))
(println (if (noisy "cond" true) (noisy "then" :t) (noisy "else" :e)))
