; Two arities with the same number of parameters.
(defn f
  ([a] a)
  ([b] b))
(println (f 1))
