; count and nth on long strings count characters in place: walking a string
; of tens of thousands of characters by nth takes no longer than its length.
(defn double-up [s n] (if (zero? n) s (double-up (str s s) (dec n))))
(def text (double-up "abcab" 13))
(def a (nth "a" 0))
(defn count-from [s i n acc]
  (if (< i n) (count-from s (inc i) n (if (= (nth s i) a) (inc acc) acc)) acc))
(defn chunks [s i n acc]
  (if (< i n) (chunks s (inc i) n (count-from s (* i 1000) (* (inc i) 1000) acc)) acc))
(println (count text) (nth text 0) (nth text 40959) (first text) (first (rest text)))
(println (chunks text 0 40 0))
(println (nth text 40960 "past") (empty? text) (count (str text "!")) (nth (str text "!") 40960))
