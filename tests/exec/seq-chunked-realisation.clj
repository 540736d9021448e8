; map, filter, remove and keep over a range or a vector realise a chunk of
; 32 at a time; take and iterate go one by one.
(defn noisy [x] (print x "") x)
(println (first (map noisy (range 100))))
(println (first (filter (fn [x] (noisy x) (even? x)) (vec (range 40)))))
(println (nth (map noisy (range 40)) 32))
(println (first (remove (fn [x] (noisy x) false) (range 33 70))))
(println (first (keep (fn [x] (noisy x) nil) (range 3))))
(println (first (map noisy (take 5 (range 100)))))
(println (first (map noisy (iterate inc 0))))
(println (first (map noisy (concat (range 2) (range 5 8)))))
(println (count (map noisy (range 33))))
(println (seq (map noisy [])))
