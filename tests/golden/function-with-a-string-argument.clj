(defn greet [name] (println "Hello" name)) (greet "World")
