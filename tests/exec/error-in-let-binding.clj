; A failure inside a let binding inside a cond branch inside a function:
; the located message points at the innermost form.
(defn pick [v i]
  (cond
    (neg? i) :negative
    :else (let [x (nth v i)
                y (inc x)]
            y)))
(println (pick [1 2 3] 2) (pick [1 2 3] -1))
(println (pick [1 2 3] 3))
