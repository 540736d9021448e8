; Conway's game of life on a set of live cells.
(defn neighbours [[x y]]
  (for [dx [-1 0 1] dy [-1 0 1] :when (not= 0 dx dy)]
    [(+ x dx) (+ y dy)]))

(defn step [cells]
  (set (for [[loc n] (frequencies (mapcat neighbours cells))
             :when (or (= n 3) (and (= n 2) (cells loc)))]
         loc)))

(defn render [cells w h]
  (doseq [y (range h)]
    (println (apply str (for [x (range w)] (if (contains? cells [x y]) \# \.))))))

(def glider #{[1 0] [2 1] [0 2] [1 2] [2 2]})
(def blinker #{[1 0] [1 1] [1 2]})

(render glider 5 5)
(println "--")
(render (nth (iterate step glider) 4) 5 5)
(println (= (step (step blinker)) blinker) (step blinker))
(println (sort (step glider)))
(println (count (nth (iterate step glider) 20)))
(println (into #{} (map first glider)) (disj glider [1 0]))
(println (hash-set 3 1 2) (conj #{:a} :b :c) (set [1 1 2]))
(println (#{:x :y} :x) (#{:x :y} :z) (contains? #{nil} nil))
(println #{[0 0] [0 1] [1 0] [1 1] [2 2] [3 3] [4 4] [5 5] [6 6] [7 7]})
(println (apply sorted-set (mapcat identity glider)))
