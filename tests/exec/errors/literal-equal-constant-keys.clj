; Two keys of a map literal written apart that are the same value.
(def grid-labels {[0 0] "origin"
                  [1 0] "east"
                  '(0 0) "again"})
(println (grid-labels [1 0]))
