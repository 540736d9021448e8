; The error is raised by the inner call (f x) inside twice.
(defn twice [f x] (f (f x)))
(println (twice inc 1))
(println (twice inc "a"))
