(defn square [x] (* x x)) (println (square 4))
