; Output that does not end in a line break is still all written.
(print "first line")
(println)
(print "no line break at the end:" 1 2 3)
