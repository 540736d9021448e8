; A song, counted down from 3, in a file whose name starts with digits.
(defn bottles [n]
  (cond
    (= n 0) "no more bottles"
    (= n 1) "1 bottle"
    :else (str n " bottles")))
(defn verse [n]
  (println (str (bottles n) " of milk on the wall, " (bottles n) " of milk."))
  (println (str "Take one down, pass it around, " (bottles (dec n)) " of milk on the wall.")))
(defn sing [n]
  (when (pos? n)
    (verse n)
    (sing (dec n))))
(sing 3)
