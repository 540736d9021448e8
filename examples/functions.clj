; Functions of integers, defined with defn and called by name.
(defn square [x] (* x x))
(defn add [a b] (+ a b))
(defn sum-of-squares [a b]
  (add (square a) (square b)))

(println (square 4))
(println (sum-of-squares 3 4))
(def answer (add 40 2))
(println "answer: " answer)
