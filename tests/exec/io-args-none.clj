; Without arguments the var holds nil, not an empty seq.
(prn *command-line-args*)
(println (nil? *command-line-args*) (count *command-line-args*) (first *command-line-args*))
