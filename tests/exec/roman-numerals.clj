; Roman numerals, both ways.
(def numerals [[1000 "M"] [900 "CM"] [500 "D"] [400 "CD"] [100 "C"] [90 "XC"]
               [50 "L"] [40 "XL"] [10 "X"] [9 "IX"] [5 "V"] [4 "IV"] [1 "I"]])

(defn ->roman [n]
  {:pre [(pos? n) (< n 4000)]}
  (loop [n n, [[v s] & more :as all] numerals, acc []]
    (cond
      (zero? n) (apply str acc)
      (>= n v) (recur (- n v) all (conj acc s))
      :else (recur n more acc))))

(def char-value {\I 1 \V 5 \X 10 \L 50 \C 100 \D 500 \M 1000})

(defn roman-> [s]
  (let [vs (map char-value s)]
    (reduce + (map (fn [a b] (if (and b (< a b)) (- a) a))
                   vs (concat (rest vs) [nil])))))

(doseq [n [1 4 9 14 40 90 400 1994 2024 3999]]
  (let [r (->roman n)]
    (println n "=>" r "=>" (roman-> r))))

(println (every? #(= % (roman-> (->roman %))) (range 1 4000)))
(println (map char-value "MCMXCIV"))
(println (seq "XIV") (vec "XIV") (set "XIVX"))
(println (pr-str (first "MMX")) (int \M) (char 77) (str \a \b))
(println (try (->roman 0) (catch AssertionError e (.getMessage e))))
(println (frequencies (->roman 3888)))
