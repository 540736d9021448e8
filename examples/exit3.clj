; A program that ends with exit status 3.
(defn fail [code] (quit code))
(println "about to fail")
(fail 3)
