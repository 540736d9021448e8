; A traffic light and a tokenizer driven by case, cond and condp.
(defn next-light [state event]
  (case [state event]
    [:red :timer] :green
    [:green :timer] :yellow
    [:yellow :timer] :red
    ([:red :emergency] [:green :emergency] [:yellow :emergency]) :flashing
    [:flashing :reset] :red
    state))

(println (reductions next-light :red [:timer :timer :emergency :timer :reset :timer]))

(defn classify [c]
  (case c
    (\a \e \i \o \u) :vowel
    \space :space
    (\0 \1 \2 \3 \4 \5 \6 \7 \8 \9) :digit
    :other))
(println (map classify "hi 42"))

(defn describe [x]
  (case x
    nil "nil"
    true "yes"
    1 "one"
    1.5 "one and a half"
    "s" "the string s"
    sym "a symbol"
    (2 3) "two or three"
    {:a 1} "a map"
    #{} "empty set"
    "something else"))
(println (map describe [nil true 1 1.5 "s" 'sym 2 {:a 1} #{} [1 2] :kw]))

(defn grade [score]
  (cond (>= score 90) "A" (>= score 80) "B" (>= score 70) "C" :else "F"))
(println (map grade [95 85 72 10]))

(defn fizz [n]
  (condp #(zero? (mod %2 %1)) n
    15 "FizzBuzz" 5 "Buzz" 3 "Fizz" n))
(println (map fizz (range 1 16)))
(println (condp some [1 2 3] #{4 5} :>> inc #{2 3} :>> #(* 10 %) :none))
(println (condp = 3 1 :one 2 :two :many))

(def machine {:idle {:coin :ready} :ready {:push :idle :coin :ready}})
(defn run-machine [events]
  (loop [state :idle [e & es] events trace [state]]
    (if (nil? e) trace
        (let [nxt (get-in machine [state e] :error)]
          (if (= nxt :error) (conj trace :error)
              (recur nxt es (conj trace nxt)))))))
(println (run-machine [:coin :coin :push :push]))
(println (run-machine [:coin :push]))
(println (try (case 5 1 :a 2 :b) (catch IllegalArgumentException e (.getMessage e))))
(println (if-not false :a :b) (when-not true :x) (if-some [x false] [x] :no) (when-some [y nil] y))
(println (cond-> 1 true inc false (* 100) (odd? 3) (* 2)) (cond->> [1 2] true (map inc)))
(println (some-> {:a {:b 5}} :a :b inc) (some-> {:a nil} :a :b) (as-> 3 x (* x x) (- x 1)))
(println (when-first [f [9 8]] f) (and 1 nil 2) (or nil false 3) (not 0))
