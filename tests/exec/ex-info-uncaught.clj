; An ex-info that nobody catches ends the program with its message.
(defn check-order [order]
  (when (neg? (:qty order))
    (throw (ex-info "Quantity must not be negative" {:order order})))
  :ok)
(println (check-order {:qty 1}))
(println (check-order {:qty -1}))
