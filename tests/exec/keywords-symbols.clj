; Keywords and quoted symbols as values: printing, equality, collections.
(def k :colour)
(def s 'colour)
(println k s (str k) (str s) (= k :colour) (= s 'colour) (= k s))
(println [:a 'b "c"] (str [:a 'b "c"]) (list :x 'y))
(println (count [:a :b]) (first '(:z 1)) (nth [:p 'q] 1))
(println :a-b :a? :a! :a.b :a/b 'a.b 'a/b 'x->y)
(defn lookup [key]
  (cond (= key :one) 1 (= key :two) 2 :else :unknown))
(println (lookup :one) (lookup :two) (lookup 'one) (lookup "one"))
(println (= :a :a :a) (not= :a 'a) (nil? :nil) (= 'nil nil))
