; The same constant twice in one case.
(defn f [x]
  (case x
    1 :one
    (2 1) :two-or-one))
(println (f 1))
