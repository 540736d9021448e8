; Anonymous functions called at once, stored in collections and passed on.
(println ((fn [x] (* x 2)) 21))
(println ((fn [] "no args")))
(println ((fn [a b c] (str a b c)) 1 "-" 2))
(def ops [+ - * max])
(defn apply-all [fs a b]
  (if (empty? fs)
    '()
    (conj (apply-all (rest fs) a b) ((first fs) a b))))
(println (apply-all ops 7 3))
(println (apply-all (list (fn [a b] (- b a)) (fn [a b] [a b])) 1 2))
(println ((nth [inc dec] 1) 5) ((first (list dec)) 0))
(defn make-op [kind]
  (cond
    (= kind :add) +
    (= kind :mul) *
    :else (fn [a b] (str a kind b))))
(println ((make-op :add) 2 3) ((make-op :mul) 2 3) ((make-op :other) 2 3))
(println ((fn [f] (f (f 2))) (fn [n] (* n n))))
(println (let [f (fn [x] (+ x 1)) g f] (g (f 1))))
