; Lines end with \n, \r\n or a lone \r; the last one needs no end, an empty
; line is "", and after the end every read-line is nil.
(loop [n 1]
  (when-let [line (read-line)]
    (prn n line (count line))
    (recur (inc n))))
(prn (read-line) (read-line))
