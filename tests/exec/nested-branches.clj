; if, let and do nested inside the branches of if and in function bodies.
(defn describe [n]
  (if (neg? n)
    (let [m (- n)]
      (do
        (print "negative, magnitude ")
        (println m)
        :neg))
    (if (zero? n)
      (do (println "zero") :zero)
      (let [half (quot n 2)
            kind (if (even? n) "even" "odd")]
        (println kind "with half" half)
        (if (> n 100) :big :small)))))

(println (describe -3))
(println (describe 0))
(println (describe 7))
(println (describe 1000))

(if true (println "top-level if, then") (println "never"))
(if false (println "never") (println "top-level if, else"))
(if nil (println "never"))
(println (if (if true false true) "a" (if 1 "b" "c")))
(println (let [v (if (> 2 1) (let [t 10] (* t t)) 0)] (+ v 1)))
(println (do 1 2 (do 3 (if true (let [q 4] q) 5))))
(println (+ 1 (if true 2 3) (let [z 4] z) (do 5)))
(println [(if true 1 2) (let [a 3] a) (do (print "") 4)])
