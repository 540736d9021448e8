#!/usr/bin/env clojure
; A script in a namespace of its own, with a shebang line, requires and -main.
(ns my.app
  "A namespaced script."
  (:require [clojure.string :as str]
            [clojure.set :refer [union]]))
(def counter (atom 0))
(defn bump! [] (swap! counter inc))
(println (str *ns*) #'counter (pr-str #'bump!) ::key `bump!)
(println (union #{1} #{2}) (str/upper-case "x"))
(println (try (/ 1M 3) (catch ArithmeticException e (.getMessage e))))
(println (/ 1M 4) (/ 10M 4) (* 1.5M 2) (+ 1M 1) (+ 1.5M 1.0) (+ 1/2 0.5M) (compare 1M 1.0M) (= 1M 1.0M))
(println (nth nil 0 :d) (nth [1] 5 :d) (get nil :a) (first nil) (rest nil) (next nil) (count nil) (seq ""))
(print \a "s" 1N 1.5M #"a+" nil) (println)
(pr \a "s" 1N 1.5M #"a+" nil) (println)
(println (print-str \a "b") (println-str 1 2) (prn-str "x" \y) (pr-str nil "n"))
(defn checked [x] {:pre [(number? x)] :post [(pos? %)]} (- x 10))
(println (try (checked 20) (catch AssertionError e (.getMessage e))) (try (checked 5) (catch AssertionError e (.getMessage e))))
(println (#(vector %1 %2 %&) 1 2 3 4) (#(str %) 5))
(println (into {} (map (fn [i] [(keyword (str "k" i)) i]) (range 20))))
(println (set (map str (range 20))))
(println (set (range 40)) (set (map #(* 1.5 %) (range 10))))
(println (hash 1) (hash "a") (hash :a) (hash 'a) (hash [1 2]) (hash {:a 1}) (hash #{1}) (hash nil) (hash 1.5) (hash 1N) (hash \a))
(defn -main [& args] (println "main" args @counter))
(-main "x")
