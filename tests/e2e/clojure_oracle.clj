;; Runs many corpus programs in one JVM, each as `clojure PROG.clj` would run
;; it, and records what each printed and how it ended.
;;
;;   clojure clojure_oracle.clj OUTDIR PROG.clj...
;;
;; A program reads PROG.in beside it as *in* where that exists (else nothing)
;; and has the lines of PROG.args as *command-line-args*. For PROG.clj in a
;; directory named DIR it writes OUTDIR/DIR/PROG.out, the exact standard
;; output, OUTDIR/DIR/PROG.stderr, what it wrote on *err*, and
;; OUTDIR/DIR/PROG.result, one of
;;   ok
;;   throws CLASS            (then the exception's message on the next line)
;;   rejects CLASS           (the program was refused while being read or
;;                            compiled, before the failing form ran)
;; where CLASS is the short class name of the root cause, as clojure.main
;; names it in "Execution error (CLASS)".
;;
;; Each program gets a fresh `user` namespace, so definitions never leak from
;; one program into the next, and the error messages name `user/...` as they
;; do under `clojure PROG.clj`. Standard output is collected whole, including
;; a last line without a line break; `clojure PROG.clj` loses such a line
;; when the program then fails, which is why failing corpus programs end
;; their output with a line break.
(ns pellux.oracle
  (:require [clojure.java.io :as io])
  (:import (clojure.lang Compiler$CompilerException)
           (java.io StringWriter)))

(defn- root-cause [^Throwable t]
  (if-let [cause (.getCause t)] (recur cause) t))

(defn- compile-phase? [^Throwable t]
  (and (instance? Compiler$CompilerException t)
       (not= :execution (:clojure.error/phase (ex-data t)))))

(defn- outcome [^Throwable t]
  (cond
    (nil? t) "ok\n"
    (compile-phase? t) (str "rejects " (.getSimpleName (class (root-cause t))) "\n")
    :else (let [cause (root-cause t)]
            (str "throws " (.getSimpleName (class cause)) "\n" (.getMessage cause) "\n"))))

(defn- beside [path ext]
  (io/file (clojure.string/replace path #"\.cljc?$" ext)))

(defn- run-program [path]
  (let [out (StringWriter.)
        err (StringWriter.)
        input (beside path ".in")
        args (beside path ".args")]
    (remove-ns 'user)
    (let [failure (binding [*ns* (create-ns 'user)
                            *out* out
                            *err* err
                            *in* (clojure.lang.LineNumberingPushbackReader.
                                  (if (.exists input) (io/reader input) (java.io.StringReader. "")))
                            *command-line-args* (when (.exists args) (seq (clojure.string/split-lines (slurp args))))]
                    (refer-clojure)
                    (try (load-file path) nil
                         (catch Throwable t t)))]
      [(str out) (str err) (outcome failure)])))

(let [[outdir & programs] *command-line-args*]
  (doseq [path programs]
    (let [file (io/file path)
          dir (io/file outdir (.getName (.getParentFile (.getAbsoluteFile file))))
          stem (clojure.string/replace (.getName file) #"\.cljc?$" "")
          [output errors result] (run-program path)]
      (.mkdirs dir)
      (spit (io/file dir (str stem ".out")) output)
      (spit (io/file dir (str stem ".stderr")) errors)
      (spit (io/file dir (str stem ".result")) result))))
