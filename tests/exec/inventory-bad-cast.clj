; A quantity read as text is added to a number.
(def stock {:apples {:qty 3} :pears {:qty "4"}})
(defn total [inv]
  (reduce (fn [sum [_ {:keys [qty]}]] (+ sum qty)) 0 inv))
(println "items:" (count stock))
(println "total:" (total stock))
