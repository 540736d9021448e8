(def y 1)
