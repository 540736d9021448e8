; A tiny interpreter for arithmetic with let and if.
(defn lookup [env sym]
  (if (contains? env sym)
    (env sym)
    (throw (ex-info (str "Unbound: " sym) {:sym sym}))))

(declare evaluate)

(defn eval-call [env op args]
  (let [vs (map #(evaluate env %) args)]
    (case op
      + (apply + vs)
      - (apply - vs)
      * (apply * vs)
      (< >) (apply (if (= op '<) < >) vs)
      (throw (ex-info "Unknown op" {:op op})))))

(defn evaluate [env form]
  (cond
    (number? form) form
    (symbol? form) (lookup env form)
    (seq? form)
    (let [[head & tail] form]
      (condp = head
        'let (let [[[name value] body] tail]
               (recur (assoc env name (evaluate env value)) body))
        'if (let [[c t e] tail] (if (evaluate env c) (recur env t) (recur env e)))
        'quote (first tail)
        (eval-call env head tail)))
    :else (throw (ex-info "Bad form" {:form form}))))

(def programs
  ['(+ 1 2 3)
   '(let [x 5] (* x (- x 1)))
   '(if (< 1 2) (quote yes) (quote no))
   '(let [a 2] (let [b 3] (+ a b (* a b))))
   '(+ 1 y)
   '(% 1 2)
   "text"])

(doseq [p programs]
  (println (pr-str p) "=>"
           (try (pr-str (evaluate {} p))
                (catch clojure.lang.ExceptionInfo e
                  (str "error: " (ex-message e) " " (ex-data e))))))

(def x 10)
(println `(+ x ~x ~@[1 2]) (count `[a# :k "s" ~(inc x)]) (nth `[a# :k "s" ~(inc x)] 3))
(println (= `a# `a#) (namespace `foo) (name `foo) `str `if `clojure.string/join)
(println (list 'quote 'a) ''a (first ''a) (quote (1 2)))
