; Infinities and NaN: print shows ##Inf, ##-Inf and ##NaN, str alone shows
; Java's names, str inside a collection the readable forms again. They come
; from overflow, not from a division by zero: Clojure divides a double by
; zero into ##Inf only where its compiler sees primitive doubles (literals),
; and throws "Divide by zero" on the same values held in vars or locals.
(def e50 100000000000000000000000000000000000000000000000000.0)
(def inf (* e50 e50 e50 e50 e50 e50 e50))
(def ninf (- inf))
(def nan (- inf inf))
(println inf ninf nan)
(println [inf ninf nan] (list nan))
(println (str inf) (str ninf) (str nan))
(println (str [inf ninf nan]))
(println (* 2 inf) (- inf) (/ 1 inf) (/ -1 inf) (* 0 inf) (+ inf ninf))
(println (= nan nan) (= inf inf) (< 1 inf) (> ninf 0) (< 1 nan) (> 1 nan))
(println (max 1 nan) (max nan 1) (min 1 inf) (abs ninf))
(println (zero? nan) (pos? inf) (neg? ninf))
(def e18 (* 1.0 1000000000000000000))
(println (* e18 e18) (* e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18))
