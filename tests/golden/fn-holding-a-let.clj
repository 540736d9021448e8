(def f (fn [x] (let [y x] y))) (f 1)
