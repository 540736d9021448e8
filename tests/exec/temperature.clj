; Temperature tables: doubles, ratios and integers meeting in arithmetic.
(defn c->f [c] (+ 32 (/ (* c 9) 5)))
(defn f->c [f] (/ (* (- f 32) 5) 9))
(defn table [c step limit]
  (when (<= c limit)
    (println c "C =" (c->f c) "F")
    (table (+ c step) step limit)))
(table -40 25 100)
(println (f->c 212) (f->c 100) (f->c 98.6) (c->f 36.6))
(println (c->f (f->c 50)) (f->c (c->f 1)))
