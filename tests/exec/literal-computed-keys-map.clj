; Keys computed when the map is built collide.
(defn settings [a b]
  {a :first, b :second})
(println (settings 1 2))
(println {(inc 0) :a (dec 2) :b})
