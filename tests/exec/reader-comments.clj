#! a first line such as a script's starts with is a comment
; Comments, commas and discarded forms.
(println 1, 2,,, 3) ; a comment after a form
(println #_ 1 2 #_(println "never") 3)
(println [1 #_ 2 3] '(a #_ b c) #_#_ 4 5 6)
(println ;; a comment inside a form
  7 #! and this is one too
  8)
#_(println "a discarded top-level form")
(println [,1,2,])
#_ #_ (println "two") (println "discarded")
(println "done")
#_ :the-last-form
