; Top-level forms run in order and their values are never printed.
(+ 1 2)
"a string"
:keyword
[1 2 3]
'(a b)
nil
(def x 10)
(defn f [n] (* n x))
(println "after the silent forms" x)
(f 4)
(if true 1 2)
(let [y 5] y)
(do (println "do at top level") 99)
(when true (println "when at top level") :value)
(println (f 3))
(f 5)
