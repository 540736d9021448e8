(println 1)
  ((f) 2)