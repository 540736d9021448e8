; recur cannot leave a try.
(println (loop [n 3]
  (try
    (if (pos? n) (recur (dec n)) :done)
    (catch Exception e :failed))))
