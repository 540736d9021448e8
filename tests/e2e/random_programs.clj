;; Writes random programs of the language that `pellux exec` claims, each
;; with what Clojure prints when it runs it, for exec_random.sh to hold pellux
;; to:
;;
;;   clojure random_programs.clj OUTDIR SEED COUNT
;;
;; writes OUTDIR/random_K.clj and OUTDIR/random_K.out for K from 1 to COUNT.
;; A program defines functions of several arities and with destructured
;; parameters, then prints one value per case; each case nests arithmetic
;; on longs (which overflows and divides by zero), let and loop with
;; destructuring, recur, multi-arity calls (some with a count no arity
;; takes), apply, try with catch and finally, case, cond, and, or and the
;; threading macros. A case that throws prints the class it is caught as,
;; and the message where Clojure's and pellux's are the same text.
(ns pellux.random-programs
  (:require [clojure.java.io :as io]
            [clojure.string :as string]))

(def ^:dynamic *rng* nil)
;; Inside the bodies of f1 and f2, which calls would make recursive.
(def ^:dynamic *calls* true)

(defn- pick [xs] (nth xs (.nextInt ^java.util.Random *rng* (count xs))))
(defn- chance [p] (< (.nextDouble ^java.util.Random *rng*) p))
(defn- small [] (- (.nextInt ^java.util.Random *rng* 11) 5))

(def ^:private counter (atom 0))
(defn- fresh [prefix] (str prefix (swap! counter inc)))

(defn- literal []
  (if (chance 0.05)
    (pick ["9223372036854775807" "-9223372036854775808" "4611686018427387904"])
    (str (small))))

(declare expr)

(defn- sub [depth env] (expr (dec depth) env))

(defn- form [& parts] (str "(" (string/join " " parts) ")"))

(defn- arithmetic [depth env]
  (let [op (pick ["+" "-" "*" "quot" "rem" "mod" "max" "min" "/"])]
    (if (chance 0.2)
      (form (pick ["inc" "dec" "-"]) (sub depth env))
      (form op (sub depth env) (sub depth env)))))

(defn- conditional [depth env]
  (case (.nextInt ^java.util.Random *rng* 4)
    0 (form "if" (form (pick ["<" ">" "=" "<="]) (sub depth env) (sub depth env)) (sub depth env) (sub depth env))
    1 (form "cond" (form "neg?" (sub depth env)) (sub depth env) (form "zero?" (sub depth env)) (sub depth env)
            ":else" (sub depth env))
    2 (form (pick ["and" "or"]) (sub depth env) (pick ["nil" "false" (sub depth env)]) (sub depth env))
    (form "case" (form "mod" (sub depth env) "4") "0" (sub depth env) "(1 2)" (sub depth env) (sub depth env))))

(defn- binding-form [depth env]
  (let [a (fresh "a") b (fresh "b") r (fresh "r")]
    (case (.nextInt ^java.util.Random *rng* 4)
      0 (form "let" (str "[" a " " (sub depth env) "]") (sub depth (conj env a)))
      1 (form "let" (str "[[" a " " b " & " r "] [" (sub depth env) " " (sub depth env) " " (sub depth env) "]]")
              (form "+" a b (form "count" r)))
      2 (form "let" (str "[{:keys [" a " " b "] :or {" b " " (sub depth env) "}} {:" a " " (sub depth env) "}]")
              (sub depth (conj env a b)))
      (form "if-let" (str "[" a " " (pick ["nil" (sub depth env)]) "]") (sub depth (conj env a)) (sub depth env)))))

(defn- loop-form [depth env]
  (let [i (fresh "i") acc (fresh "acc")]
    (if (chance 0.5)
      (form "loop" (str "[" i " 0 " acc " " (sub depth env) "]")
            (form "if" (form "<" i (str (.nextInt ^java.util.Random *rng* 6)))
                  (form "recur" (form "inc" i) (form (pick ["+" "-" "*"]) acc (sub depth (conj env i acc))))
                  acc))
      (form "loop" (str "[[" i " & " acc "] [" (sub depth env) " " (sub depth env) " " (sub depth env) "]]")
            (form "if" (form "seq" acc) (form "recur" acc) i)))))

(defn- call [depth env]
  (case (.nextInt ^java.util.Random *rng* 6)
    0 (form "f1" (sub depth env))
    1 (form "f1" (sub depth env) (sub depth env))
    2 (form "f1" (sub depth env) (sub depth env) (sub depth env) (sub depth env))
    3 (form "f2" (str "[" (sub depth env) " " (sub depth env) "]")
            (if (chance 0.5) (str "{:p " (sub depth env) "}") (str "{:p " (sub depth env) " :q " (sub depth env) "}")))
    4 (if (chance 0.3)
        (form "f2" (sub depth env))
        (form "apply" "f1" (sub depth env) (str "[" (sub depth env) " " (sub depth env) "]")))
    (let [x (fresh "x") y (fresh "y")]
      (form (form "fn" (form (str "[" x "]") (sub depth (conj env x)))
                  (form (str "[" x " & " y "]") (form "+" x (form "count" y))))
            (sub depth env) (pick ["" (sub depth env)])))))

(defn- other [depth env]
  (case (.nextInt ^java.util.Random *rng* 3)
    0 (form "try" (sub depth env) (form "catch" "ArithmeticException" "_" (sub depth env))
            (form "finally" (form "swap!" "finally-count" "inc")))
    1 (form (pick ["->" "->>"]) (sub depth env) (form "+" (sub depth env)) (form "-" (sub depth env)))
    (form "when" (form "odd?" (sub depth env)) (sub depth env))))

(defn expr [depth env]
  (if (or (<= depth 0) (chance 0.2))
    (if (and (seq env) (chance 0.5)) (pick env) (literal))
    ((pick (if *calls*
             [arithmetic arithmetic conditional binding-form loop-form call other]
             [arithmetic arithmetic conditional binding-form loop-form other]))
     depth env)))

(def ^:private prelude
  (str "(def finally-count (atom 0))\n"
       "(defn show [thunk]\n"
       "  (try (prn (thunk))\n"
       "       (catch ArithmeticException e (println \"ArithmeticException\" (.getMessage e)))\n"
       "       (catch clojure.lang.ArityException e (println \"ArityException\" (.getMessage e)))\n"
       "       (catch Exception e (println \"Exception\"))))\n"))

(defn- body [env] (binding [*calls* false] (expr 2 env)))

(defn program [cases]
  (str prelude
       "(defn f1\n  ([a] " (body ["a"]) ")\n  ([a b] " (body ["a" "b"]) ")\n"
       "  ([a b & r] " (form "+" (body ["a" "b"]) (form "count" "r")) "))\n"
       "(defn f2 [[x y] {:keys [p q] :or {q 3}}] " (body ["x" "y" "p" "q"]) ")\n"
       (string/join (for [_ (range cases)] (str "(show (fn [] " (expr 4 []) "))\n")))
       "(println \"finally ran\" @finally-count \"times\")\n"))

(defn- run-program [path]
  (let [out (java.io.StringWriter.)]
    (remove-ns 'user)
    (binding [*ns* (create-ns 'user) *out* out]
      (refer-clojure)
      (load-file path))
    (str out)))

(let [[outdir seed n] *command-line-args*]
  (binding [*rng* (java.util.Random. (Long/parseLong seed))]
    (doseq [k (range 1 (inc (Long/parseLong n)))]
      (let [file (io/file outdir (str "random_" k ".clj"))]
        (spit file (program 30))
        (spit (io/file outdir (str "random_" k ".out")) (run-program (str file)))))))
