; Destructuring in function parameters, loop, doseq, if-let, when-let,
; when-some, fn literals and letfn.
(defn dist [[x1 y1] [x2 y2]] (+ (abs (- x2 x1)) (abs (- y2 y1))))
(println (dist [0 0] [3 4]))

(def add-point (fn [{:keys [x y]} [dx dy]] {:x (+ x dx) :y (+ y dy)}))
(println (add-point {:x 1 :y 1} [2 3]))

(defn total-score [& [first-score & others]] (if first-score (apply + first-score others) 0))
(println (total-score) (total-score 5 6 7))

(println (loop [[x & xs] [1 2 3] acc 0] (if x (recur xs (+ acc x)) acc)))

(doseq [[k v] [[:a 1] [:b 2]]] (println k v))
(doseq [{:keys [name qty]} [{:name "apple" :qty 3} {:name "pear" :qty 0}]]
  (println name (if (pos? qty) qty "sold out")))


(if-let [[a b] [1 2]] (println "if-let" a b) (println "no"))
(if-let [[a] nil] (println "yes" a) (println "if-let else"))
(when-let [{:keys [id]} {:id 42}] (println "when-let" id))
(when-some [[x] [false]] (println "when-some" x))
(when-first [[a b] [[5 6] [7 8]]] (println "when-first" a b))

(println (#(let [[a b] %] (+ a b)) [10 20]))
(letfn [(norm [[x y]] (+ (* x x) (* y y)))] (println (norm [3 4])))
(println ((fn [[_ b] {c :c}] [b c]) [1 2] {:c 3}))
