; reduce over what map, filter, remove and keep make of a chunked seq (a
; range, a vector from the middle of a chunk, a chunk already begun), over
; plain seqs, and with reduced; a lazy seq bound to a name stays whole for
; a later use after reduce has walked it; + still throws on overflow. Then
; sort of longs, where a byte or the sign decides the order, against sort
; with a comparator.
(println (reduce + (map inc (range 100))))
(println (reduce + (filter even? (range 1000))))
(println (reduce + 7 (remove odd? (range 10))))
(println (reduce conj [] (keep #(when (odd? %) (* % %)) (range 10))))
(println (reduce + (map inc (rest (vec (range 40))))))
(println (reduce + (map inc (rest (map inc (range 5))))))
(println (reduce + (filter even? '(1 2 3 4 5 6))))
(println (reduce conj [] (keep identity [1 nil false 2])) (keep identity [1 nil false 2]))
(println (remove nil? [1 nil 2 false]) (filter identity [nil false 0 3]))
(println (reduce + []) (reduce + (map inc [])) (reduce + [5]) (reduce + (filter odd? [4])))
(println (reduce (fn [acc x] (if (> x 40) (reduced acc) (+ acc x))) (map inc (range 100))))
(println (reduce (fn [acc x] (if (> acc 100) (reduced [:stop acc]) (+ acc x))) 0 (filter odd? (range 1000))))
(println (reduce max (map #(mod (* % 7919) 1009) (range 5000))))
(let [s (map inc (range 40))]
  (println (reduce + s))
  (println (count s) (first s) (last s) (reduce + s)))
(println (try (reduce + (map (fn [_] Long/MAX_VALUE) (range 2)))
              (catch ArithmeticException e (str "threw " (.getMessage e)))))
(println (reduce + 0.5 (map inc (range 3))) (reduce + (map #(/ % 2) (range 4))))

(println (sort [3 -1 0 Long/MAX_VALUE Long/MIN_VALUE -1 256 255 65536 -256 -257 4294967296]))
(println (sort []) (sort [5]) (sort nil) (sort [2 1.5 -3]) (sort [3 2 1N]))
(let [v (mapv #(- (* (mod (* % 7919) 1000003) 9000000000000) 4500000000000000000) (range 3000))
      s (sort v)]
  (println (take 3 s) (last s) (count s) (= s (sort compare v)) (= s (sort < v))))
(let [v (mapv #(mod % 7) (range 50))]
  (println (sort v) (= (sort v) (sort-by identity v))))
(println (sort > [3 -1 0 2]) (seq? (sort [2 1])))
