; Building and comparing strings with str, count and =.
(def s (str "abc" "def"))
(println s (count s) (= s "abcdef") (= s "abc"))
(println (str "" "") (count "") (= "" (str)) (= "" (str nil)))
(println (str "n=" 42 ", x=" 1.5 ", r=" (/ 1 3) ", k=" :key ", s=" 'sym))
(defn repeat-str [s n] (if (zero? n) "" (str s (repeat-str s (dec n)))))
(println (repeat-str "ab" 3) (count (repeat-str "xyz" 10)) (str "[" (repeat-str " " 4) "]"))
(defn join [v sep]
  (cond
    (empty? v) ""
    (empty? (rest v)) (str (first v))
    :else (str (first v) sep (join (rest v) sep))))
(println (join [1 2 3] ", ") (join '("a" "b") "-") (join [] "x") (join [nil] "x"))
(println (str "semi;colon" " and \"quotes\"") "unicode-free")
(println (str "multi
line"))
