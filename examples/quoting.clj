; Quoted symbols print their names; quoted lists and vectors are data.
(println 'hello)
(println (quote my-symbol?))
(println '(1 2 3))
(println '["a" "b"])
