; A file name that starts with a digit.
(println "2 + 2 =" (+ 2 2))
(println (str 2 "+" 2 "=" (+ 2 2)))
