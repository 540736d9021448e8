(if c (do 1 2))
