; One closing parenthesis too many.
(defn f [x]
  (+ x 1)))
