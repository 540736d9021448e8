; Keywords print with their colon.
(def status :ready)
(println status)
(println [:a :b :c])
