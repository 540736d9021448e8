; An anonymous function, held in a local, called with too few arguments.
(let [add (fn [a b] (+ a b))]
  (println (add 1 2))
  (println (add 1)))
