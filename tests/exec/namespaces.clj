; ns and require at the level scripts use them: the namespace names the
; program's functions and vars.
(ns my.app
  "A script with a namespace."
  (:require [clojure.string :as str]
            [clojure.set])
  (:gen-class))
(require '[clojure.walk :as walk])
(defn greet [name] (str "hi " name))
(def counter 1)
(println (greet "there") counter)
(println #'greet #'counter (var counter))
(println (= 'my.app (ns-name *ns*)) (str *ns*))
(println ::local (namespace ::local))
(defn -main [& args] (println "main called with" args))
(-main "a" "b")
(-main)
(println (try (greet) (catch clojure.lang.ArityException e (.getMessage e))))
