; A binding form that is neither a symbol, a vector nor a map.
(let [x 1
      "y" 2]
  (println x))
