; Literal maps and sets beyond eight entries print in Clojure's hash order.
(println {:k0 0 :k1 1 :k2 2 :k3 3 :k4 4 :k5 5 :k6 6 :k7 7 :k8 8 :k9 9 :k10 10 :k11 11 :k12 12 :k13 13 :k14 14 :k15 15 :k16 16 :k17 17 :k18 18 :k19 19})
(println #{"s0" "s1" "s2" "s3" "s4" "s5" "s6" "s7" "s8" "s9" "s10" "s11" "s12" "s13" "s14" "s15" "s16" "s17" "s18" "s19" "s20" "s21" "s22" "s23" "s24"})
(println {0 0 7 1 14 2 21 3 28 4 35 5 42 6 49 7 56 8 63 9 70 10 77 11})
(println #{1N 2.5 3/4 \a :kw 'sym "str" [1] '(2) {3 4} #{5} nil true 1.5M})
