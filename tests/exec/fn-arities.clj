; Functions of several arities: each arity its own body, arities calling
; each other, and function values of several arities passed around.
(defn greet
  ([] (greet "world"))
  ([name] (greet "Hello" name))
  ([greeting name] (str greeting ", " name "!")))
(println (greet))
(println (greet "Ann"))
(println (greet "Bye" "Ben"))

(defn area
  "The area of a square, a rectangle or a box's face sum."
  ([side] (area side side))
  ([w h] (* w h))
  ([w h d] (* 2 (+ (area w h) (area w d) (area h d)))))
(println (area 3) (area 2 5) (area 1 2 3))

(def sum
  (fn
    ([] 0)
    ([a] a)
    ([a b] (+ a b))
    ([a b & more] (apply sum (+ a b) more))))
(println (sum) (sum 1) (sum 1 2) (sum 1 2 3 4 5))

(defn call-with [f & args] (apply f args))
(println (call-with greet) (call-with area 4) (call-with sum 1 2 3))

(let [pick (fn ([x] [:one x]) ([x y] [:two x y]))]
  (println (pick 1) (pick 1 2)))

(defn count-args
  ([] 0)
  ([_] 1)
  ([_ _] 2)
  ([_ _ & more] (+ 2 (count more))))
(println (count-args) (count-args :a) (count-args :a :b) (count-args :a :b :c :d))

(def variadic-first (fn ([a & more] [:many a more]) ([] [:none])))
(println (variadic-first) (variadic-first 1) (variadic-first 1 2))
