; A double operand's partner is read as a Number: nil and other values fail
; there, not as a division by zero.
(println (/ 1.0 0))
(defn f [x] (/ x 0.0))
(println (f 2))
(println (f nil))
