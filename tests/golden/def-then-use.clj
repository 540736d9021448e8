(def x 42) x
