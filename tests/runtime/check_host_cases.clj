;; Checks every row of host_cases.edn against Clojure itself: the form's
;; value, printed with pr-str, must be the expected value printed the same
;; way; a row that expects (throws Class "message") must throw an exception of
;; that simple class name with exactly that message.
;; Usage: clojure check_host_cases.clj host_cases.edn
(ns check-host-cases
  (:require [clojure.string :as str]
            [clojure.java.io :as io])
  (:import [java.io PushbackReader]))

(defn rows [file]
  (with-open [r (PushbackReader. (io/reader file))]
    (loop [acc []]
      (let [form (read {:eof ::eof} r)]
        (if (= form ::eof)
          acc
          (let [arrow (read r)
                expected (read r)]
            (assert (= arrow '=>) (str "no => after " (pr-str form)))
            (recur (conj acc [form expected]))))))))

(defn outcome [form]
  (try
    (pr-str (binding [*ns* (the-ns 'check-host-cases)] (eval form)))
    (catch Throwable e
      (let [e (if (instance? clojure.lang.Compiler$CompilerException e) (.getCause e) e)]
        (pr-str (list 'throws (symbol (.getSimpleName (class e))) (.getMessage e)))))))

(defn want [expected] (pr-str expected))

(let [all (rows (first *command-line-args*))
      bad (remove (fn [[form expected]] (= (outcome form) (want expected))) all)]
  (doseq [[form expected] bad]
    (println "MISMATCH:" (pr-str form) "expected" (want expected) "clojure gives" (outcome form)))
  (println (count all) "rows," (count bad) "disagree with clojure")
  (System/exit (if (and (seq all) (empty? bad)) 0 1)))
