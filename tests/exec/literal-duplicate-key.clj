; Keys of a map literal that are evaluated can turn out equal when it runs:
; the map is built pair by pair, as Clojure's RT.map builds it.
(println "before")
(let [a [1 2] b (list 1 2)]
  (println {a :x, b :y}))
