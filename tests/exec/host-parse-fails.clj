(println (Integer/parseInt "12"))
(println (Integer/parseInt "2147483648"))
