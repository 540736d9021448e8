; A let binding whose name is a number.
(println "start")
(let [x 1 2 3] x)
