; ex-info, ex-message, ex-data and ex-cause.
(def e1 (ex-info "first" {:code 1}))
(def e2 (ex-info "second" {:code 2 :detail "wrapped"} e1))
(println (ex-message e1) (ex-data e1) (ex-cause e1))
(println (ex-message e2) (ex-data e2) (ex-message (ex-cause e2)))
(println (ex-message (Exception. "plain")) (ex-data (Exception. "plain")))
(println (ex-message nil) (ex-data nil) (ex-cause nil) (ex-message "not an exception"))
(defn parse-age [s]
  (case s
    "42" 42
    "7" 7
    (throw (ex-info (str "not a number: " s) {:input s :field :age}))))
(defn safe-age [s]
  (try (parse-age s)
       (catch clojure.lang.ExceptionInfo e
         (let [{:keys [input field]} (ex-data e)]
           (str (name field) " rejected " (pr-str input) ": " (ex-message e))))))
(println (safe-age "42") (safe-age "forty"))
(println (.getMessage e2) (= e1 (.getCause e2)))
(println (try (throw e2) (catch Exception e (-> e ex-cause ex-data :code))))
(println (instance? Exception e1) (instance? RuntimeException e1) (instance? clojure.lang.ExceptionInfo e1))
