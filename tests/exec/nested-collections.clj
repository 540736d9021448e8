; Deeply nested vectors and lists holding every kind of atom.
(def data [1 [2 [3 [4 ["five" nil :six 'seven 8.0 (/ 9 2)]]]] '(a (b (c "d")))])
(println data)
(println (str data))
(println (count data) (first (nth data 1)) (nth (nth (nth data 1) 1) 0))
(println (first (nth data 2)) (rest (nth data 2)) (first (rest (nth data 2))))
(println [[[]]] '(()) [()] '([]) (str [[[]]] '(()) [()] '([])))
(println (conj [[1]] [[2]]) (conj '((1)) '(2)) (= [[1] '(2)] '([1] [2])))
(println (vector (list 1 (vector 2 (list "x" nil)))) (str (vector (list 1 (vector 2 (list "x" nil))))))
