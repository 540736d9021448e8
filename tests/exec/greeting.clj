; Greeting strings; the value of the last form is not printed.
(defn greet [name]
  (str "Hello, " name "!"))

(defn greet-all [a b c]
  (println (greet a))
  (println (greet b))
  (println (greet c)))

(greet-all "Alice" "Bob" "Carol")
(println (greet ""))
(println (greet nil))
(println (count (greet "Bob")))
(greet "Bob")
