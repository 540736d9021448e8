; def of something that is not a name.
(println "start")
(def "x" 2)
