; The sequence functions on nil and on strings (whose elements are
; characters: printed raw by print, readably by str inside collections).
(println (first nil) (rest nil) (count nil) (empty? nil) (nil? nil) (conj nil 1) (nth nil 3))
(println (str (conj nil 1)) (conj (conj nil 1) 2))
(println (count "hello") (count "") (empty? "") (empty? "x") (nil? ""))
(println (first "abc") (rest "abc") (nth "abc" 1) (first ""))
(println [(first "xy")] (list (nth "xy" 1)) (rest "xyz"))
(println (str (first "abc")) (str (rest "abc")) (str [(first "ab")]))
(println (= (first "a") "a") (= (first "ab") (first "ab")) (= (first "ab") (nth "ba" 1)))
(println (count (rest "abc")) (empty? (rest "a")) (rest ""))
(defn len [s] (if (empty? s) 0 (inc (len (rest s)))))
(println (len "twelve chars") (len []) (len '(1 2)))
