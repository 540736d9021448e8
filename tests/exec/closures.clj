; Functions that capture locals and parameters, returned and called later.
(defn adder [n] (fn [x] (+ x n)))
(def add5 (adder 5))
(def add10 (adder 10))
(println (add5 1) (add10 1) ((adder 100) 1))

(defn compose [f g] (fn [x] (f (g x))))
(def inc-then-double (compose (fn [x] (* 2 x)) inc))
(println (inc-then-double 3) ((compose inc inc) 0))

(defn make-greeter [greeting]
  (let [suffix "!"]
    (fn [name] (str greeting ", " name suffix))))
(def hi (make-greeter "Hi"))
(println (hi "Ann") ((make-greeter "Bye") "Ben"))

(defn curry3 [f] (fn [a] (fn [b] (fn [c] (f a b c)))))
(println ((((curry3 +) 1) 2) 3) ((((curry3 str) "a") "b") "c"))

(let [x 1
      f (fn [y] (+ x y))
      x 100]
  (println (f 1) x))

(defn value-of [n] (fn [] n))
(println ((value-of 7)) ((fn [] ((fn [] 42)))))
