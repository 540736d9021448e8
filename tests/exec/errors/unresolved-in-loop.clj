; A name that is never defined, inside a loop: the loop's own locals
; are known.
(loop [i 0]
  (when (< i 3)
    (println (+ i undefined-name))
    (recur (inc i))))
