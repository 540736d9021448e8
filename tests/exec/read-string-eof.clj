;; An unfinished form is Clojure's reader error, where read-string is called.
(println (read-string "[1 2 3]"))
(println (count (read-string "(+ 1
  (* 2 3)")))
