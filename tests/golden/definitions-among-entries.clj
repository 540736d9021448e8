(println 1) (def x 1) (defn f [] 2) (println 2)
