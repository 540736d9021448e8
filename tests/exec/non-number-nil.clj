; nil in arithmetic is a NullPointerException in Clojure.
(println (* 2 3))
(println (* 2 nil))
