; A function of several arities called with a count none of them takes.
(defn shape
  ([w] [:square w])
  ([w h] [:rect w h]))
(println (shape 1) (shape 1 2))
(println (shape 1 2 3))
