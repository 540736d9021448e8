; A map literal whose last key has no value.
(def defaults {:host "localhost"
               :port 8080
               :debug})
(println defaults)
