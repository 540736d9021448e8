; case with no default and no matching constant.
(defn weekday-number [d]
  (case d :mon 1 :tue 2 :wed 3))
(println (weekday-number :tue))
(println (weekday-number :sun))
