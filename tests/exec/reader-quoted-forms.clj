; Quoted forms are data as the reader reads them.
(println '(a b c) '[x 1e3 0x10 1/2 007 1N])
(println '(quote x) ''x '(fn [x] x))
(println '[\a "s" :k :a/b nil true] (count '(1 2 3)))
(println (first '(clojure.core/inc 1)) (first '[str/join]))
(println '@x '#'x)
(println (list 'a 'b) (vector :c 'd))
