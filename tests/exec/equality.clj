; Clojure equality: numbers of different categories are not equal, sequential
; collections compare by elements whatever their kind.
(println (= 1 1) (= 1 1.0) (= 1.0 1.0) (= 0.0 -0.0) (= (/ 1 2) 0.5) (= (/ 1 2) (/ 2 4)))
(println (= 1 (* (/ 2 3) (/ 3 2))) (= 2 (/ 4 2)) (= 1 2) (= 1))
(println (= [1 2] '(1 2)) (= [1 [2 3]] '(1 (2 3))) (= [] '()) (= [1] [1 2]) (= [[]] '(())))
(println (= nil nil) (= nil false) (= false false) (= '() nil) (= [] nil) (= [nil] [nil]))
(println (= "a" "a") (= "a" "b") (= "" "") (= "1" 1) (= :a :a) (= :a :b) (= :a "a"))
(println (= 'a 'a) (= 'a 'b) (= 'a :a) (= 'a "a") (= '(a b) (list 'a 'b)))
(println (= 1 1 1) (= 1 1 2) (= [1 2] [1 2] '(1 2)) (= true true) (= true 1))
(println (not= 1 2) (not= 1 1) (not= 1 1.0) (not= [1] '(1)) (not= 1 1 1) (not= 1 1 2) (not= nil))
(println (= [1.0] [1]) (= [(/ 1 2)] [(/ 2 4)]) (= '(1 "a" :b) [1 "a" :b]))
