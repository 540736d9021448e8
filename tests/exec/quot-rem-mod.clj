; quot truncates, rem takes the dividend's sign, mod the divisor's; on
; doubles and ratios too.
(println (quot 7 2) (quot -7 2) (quot 7 -2) (quot -7 -2))
(println (rem 7 2) (rem -7 2) (rem 7 -2) (rem -7 -2))
(println (mod 7 2) (mod -7 2) (mod 7 -2) (mod -7 -2))
(println (mod 6 3) (mod -6 3) (rem -6 3) (quot 0 5) (mod 0 -5))
(println (quot 7.5 2) (rem 7.5 2) (mod -7.5 2) (mod 7 2.5) (quot -7.5 2) (rem -7.5 2))
(println (mod 7.5 -2) (rem 7 2.0) (quot 7.0 2) (mod -1 3.0))
(println (quot 7 (/ 3 2)) (rem 7 (/ 3 2)) (mod -7 (/ 3 2)) (quot (/ 7 2) 1) (mod (/ 7 2) 2))
(println (quot 9223372036854775807 10) (rem -9223372036854775808 10) (mod -9223372036854775808 10))
