; A ratio literal with a zero denominator.
(println 1/0)
