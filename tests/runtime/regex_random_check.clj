;; Compares each row of a file written by regex_random_rows.nim (a random
;; pattern, a random input, and what the runtime's matcher finds in it, every
;; match with its groups, or :refused) with what java.util.regex finds.
;; Usage: clojure regex_random_check.clj ROWS.edn
(require '[clojure.edn :as edn] '[clojure.java.io :as io])

(defn java-finds [p s]
  (try
    (let [m (re-matcher (re-pattern p) s)]
      (loop [acc [] k 0]
        (if (and (< k 50) (.find m))
          (recur (conj acc (vec (for [g (range (inc (.groupCount m)))] (.group m (int g))))) (inc k))
          acc)))
    (catch java.util.regex.PatternSyntaxException _ :refused)))

(let [rows (with-open [r (java.io.PushbackReader. (io/reader (first *command-line-args*)))]
             (doall (take-while some? (repeatedly #(edn/read {:eof nil} r)))))
      bad (remove (fn [[p s ours]] (= ours (java-finds p s))) rows)]
  (doseq [[p s ours] (take 20 bad)]
    (println "DIFFERS:" (pr-str p) "on" (pr-str s) "runtime" (pr-str ours) "java" (pr-str (java-finds p s))))
  (println (count rows) "random patterns and inputs," (count bad) "differ from java.util.regex")
  (System/exit (if (and (seq rows) (empty? bad)) 0 1)))
