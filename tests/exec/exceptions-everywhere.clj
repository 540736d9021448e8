; An exception-heavy program: ex-info, classes, finally, causes.
(def trail (atom []))
(defn note [x] (swap! trail conj x) x)

(defn risky [n]
  (try
    (note [:start n])
    (case n
      0 (/ 1 n)
      1 (throw (ex-info "custom" {:n n :kind :custom}))
      2 (nth [1 2] 5)
      3 (throw (IllegalStateException. "bad state"))
      4 (+ 1 (Long/parseLong "x1"))
      5 (throw (Exception. "plain"))
      6 (inc nil)
      7 (throw (ex-info "wrapped" {:n n} (RuntimeException. "root cause")))
      8 (assert (= n 9) "n must be 9")
      9 (String/valueOf (first 5))
      n)
    (catch ArithmeticException e [:arith (.getMessage e)])
    (catch clojure.lang.ExceptionInfo e
      [:info (ex-message e) (ex-data e) (some-> e ex-cause ex-message)])
    (catch IndexOutOfBoundsException e [:index])
    (catch IllegalStateException e [:state (.getMessage e)])
    (catch NumberFormatException e [:number (.getMessage e)])
    (catch NullPointerException e [:npe])
    (catch AssertionError e [:assert (.getMessage e)])
    (catch IllegalArgumentException e [:illegal-arg (.getMessage e)])
    (catch Exception e [:exception (ex-message e)])
    (finally (note [:end n]))))

(doseq [n (range 11)] (prn n (risky n)))
(println (count @trail) (last @trail))

(defn nested []
  (try
    (try (throw (ex-info "inner" {:level 1}))
         (finally (note :inner-finally)))
    (catch Exception e
      (throw (ex-info "outer" {:level 2} e)))))
(let [e (try (nested) (catch Throwable t t))]
  (println (ex-message e) (ex-data e) (ex-message (ex-cause e)) (ex-data (ex-cause e))))
(println (last @trail))
(println (try :value (finally (note :quiet))))
(println (ex-data (ex-info "m" {})) (ex-data (Exception. "x")) (ex-message (Exception. "y")))
(println (try (throw (ex-info "" {:a 1})) (catch Exception e (instance? clojure.lang.ExceptionInfo e))))
(println (try (reduce (fn [acc x] (if (> x 3) (throw (ex-info "stop" {:acc acc})) (+ acc x))) 0 (range 10))
              (catch clojure.lang.ExceptionInfo e (:acc (ex-data e)))))
(println (try (Long/MAX_VALUE) (+ Long/MAX_VALUE 1) (catch ArithmeticException e (.getMessage e))))
(defn one-arg [a] a)
(println (try (one-arg) (catch clojure.lang.ArityException e (.getMessage e))))
