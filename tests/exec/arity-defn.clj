; A function called with too many arguments.
(defn greet [name] (str "Hello, " name))
(println (greet "Ann"))
(println (greet "Ann" "Bob"))
