7 (def y 1)
