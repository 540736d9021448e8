; A keyword cannot end with a colon.
(println :a:)
