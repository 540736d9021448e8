; Nor may a set literal hold an element twice: 1 and 1N are equal.
(println #{1 2 3 1N})
