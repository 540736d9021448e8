; Counts the words of a text and prints the most frequent ones.
(require '[clojure.string :as str])

(def text "The quick brown fox jumps over the lazy dog. The dog sleeps,
the fox runs; a fox, a dog, and THE end.")

(defn words [s]
  (->> (re-seq #"[a-zA-Z']+" s)
       (map str/lower-case)))

(def counts (frequencies (words text)))

(println "distinct words:" (count counts))
(println "total words:" (reduce + (vals counts)))
(doseq [[w n] (take 5 (sort-by (juxt (comp - val) key) counts))]
  (printf "%-6s %3d%n" w n))

(def by-letter
  (reduce (fn [m w] (update m (first w) (fnil conj (sorted-set)) w))
          (sorted-map)
          (keys counts)))
(doseq [[c ws] by-letter]
  (println (pr-str c) "->" (str/join "," ws)))

(println (sort (keys counts)))
(println (into (sorted-map) (filter (fn [[_ n]] (> n 1)) counts)))
(let [longest (apply max-key count (keys counts))]
  (println "longest:" longest (count longest)))
(println (->> (words text) (map count) frequencies (into (sorted-map))))
(println (str/join " " (map str/capitalize (take 4 (words text)))))
(println (group-by count (distinct (take 8 (words text)))))
