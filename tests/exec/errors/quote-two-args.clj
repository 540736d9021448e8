; quote takes exactly one form.
(println "start")
(println (quote a b))
