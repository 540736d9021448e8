; A name that is neither defined, a parameter, a local nor a built-in.
(println "start")
(println (undefined-fn 1))
