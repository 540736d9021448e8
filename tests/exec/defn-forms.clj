; defn with a docstring and an attribute map, defn-, def with a docstring,
; declare for a later definition, and a redefinition seen by earlier callers.
(defn describe
  "Says what a number is."
  {:added "1.0"}
  [n]
  (cond (neg? n) "negative" (zero? n) "zero" :else "positive"))
(println (describe -2) (describe 0) (describe 5))

(defn- helper [x] (* x 10))
(println (helper 4))

(def limit "The largest value we accept." 100)
(println limit)

(declare later)
(defn uses-later [x] (later (inc x)))
(defn later [y] (* y y))
(println (uses-later 2))

(defn version [] 1)
(defn show-version [] (str "version " (version)))
(println (show-version))
(defn version [] 2)
(println (show-version))

(defn multi
  "Docs before arities."
  {:private false}
  ([] (multi 1))
  ([n] (* n 7)))
(println (multi) (multi 3))

(defn trailing-attrs
  ([a] a)
  ([a b] (+ a b))
  {:note "attributes may follow the arities"})
(println (trailing-attrs 1) (trailing-attrs 1 2))

(def answer (do (println "evaluating answer") 42))
(println answer)
(println (var answer) #'describe)
