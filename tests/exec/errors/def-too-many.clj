; def with a value and one more form.
(println "start")
(def a 1 2)
