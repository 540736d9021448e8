;; Checks every row of cases.edn against Clojure itself: the expression is
;; evaluated with each argument passed as a value (through apply), and what
;; print-str gives, or the exception thrown, must be what the row expects.
;; A row's message must be where Clojure's message begins, since Clojure's
;; own messages go on to name Java modules and loaders.
;; Usage: clojure check_cases.clj cases.edn
(ns check-cases
  (:require [clojure.string :as string]))

(defn ev [form]
  (cond
    (and (seq? form) (= 'quote (first form))) (second form)
    (seq? form) (let [head (first form)
                      f (if (symbol? head) @(resolve head) (ev head))]
                  (apply f (map ev (rest form))))
    (vector? form) (mapv ev form)
    (symbol? form) @(resolve form)
    :else form))

(defn outcome [form]
  (try
    (print-str (ev form))
    (catch Throwable e
      (str "!" (.getSimpleName (class e)) ": " (.getMessage e)))))

;; Where JDK 17 writes a double with more digits than the shortest that read
;; back (9.999999999999999E22 for 1e23), the row's shorter text stands: two
;; texts agree when they differ only in such doubles.
(defn- same-double? [e a]
  (let [double-text #"-?[0-9]+\.[0-9]+(E-?[0-9]+)?"]
    (and (re-matches double-text e) (re-matches double-text a)
         (= (Double/parseDouble e) (Double/parseDouble a))
         (< (count e) (count a)))))

(defn- tokens [s] (string/split s #"(?<=[\s\[\]()])|(?=[\s\[\]()])"))

(defn- same-but-doubles? [expected actual]
  (let [te (tokens expected) ta (tokens actual)]
    (and (= (count te) (count ta))
         (every? true? (map (fn [e a] (or (= e a) (boolean (same-double? e a)))) te ta)))))

(defn agrees? [expected actual]
  (if (string/starts-with? expected "!")
    (if (string/includes? expected ": ")
      (or (string/starts-with? actual expected) (same-but-doubles? expected actual))
      (string/starts-with? actual (str expected ": ")))
    (or (= expected actual) (same-but-doubles? expected actual))))

(defn rows [path]
  (with-open [r (java.io.PushbackReader. (clojure.java.io/reader path))]
    (loop [acc []]
      (let [form (read {:eof ::eof} r)]
        (if (= form ::eof)
          acc
          (let [arrow (read r) expected (read r)]
            (assert (= arrow '=>) (str "no => after " (pr-str form)))
            (recur (conj acc [form expected]))))))))

(let [all (rows (first *command-line-args*))
      bad (remove (fn [[form expected]] (agrees? expected (outcome form))) all)]
  (doseq [[form expected] bad]
    (println "MISMATCH" (pr-str form) "expected" (pr-str expected) "clojure" (pr-str (outcome form))))
  (println (str "clojure: " (- (count all) (count bad)) " of " (count all) " rows agree"))
  (System/exit (if (empty? bad) 0 1)))
