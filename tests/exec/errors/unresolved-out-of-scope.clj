; A let local used after its let has ended.
(println "start")
(let [a 1] (println a))
(println a)
