; A thrown exception of the JVM's classes ends the program with its class
; and message.
(defn parse-op [op]
  (case op
    "+" +
    "-" -
    (throw (IllegalArgumentException. (str "Unknown operator: " op)))))
(println ((parse-op "+") 2 3))
(println ((parse-op "%") 2 3))
