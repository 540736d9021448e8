; Bank accounts held in atoms, with a validator and a watch.
(def accounts (atom {}))
(def log (atom []))

(defn open! [id amount]
  (swap! accounts assoc id {:id id :balance amount :history []}))

(defn deposit! [id amount]
  (when-not (pos? amount)
    (throw (ex-info "Bad amount" {:id id :amount amount})))
  (swap! accounts update-in [id :balance] + amount))

(defn withdraw! [id amount]
  (let [balance (get-in @accounts [id :balance])]
    (if (< balance amount)
      (throw (ex-info "Insufficient funds" {:id id :balance balance :wanted amount}))
      (swap! accounts update-in [id :balance] - amount))))

(defn transfer! [from to amount]
  (try
    (withdraw! from amount)
    (deposit! to amount)
    :ok
    (catch clojure.lang.ExceptionInfo e
      (swap! log conj [(ex-message e) (ex-data e)])
      :refused)))

(add-watch accounts :audit
  (fn [k _ old new]
    (when (not= (keys old) (keys new))
      (swap! log conj [:opened (remove (set (keys old)) (keys new))]))))

(open! :alice 100)
(open! :bob 20)
(println (transfer! :alice :bob 30))
(println (transfer! :bob :alice 500))
(println (transfer! :alice :bob -5))
(println (map (juxt :id :balance) (vals @accounts)))
(doseq [entry @log] (prn entry))

(def counter (atom 0 :validator #(>= % 0)))
(println (swap! counter inc) (swap! counter + 10))
(println (try (reset! counter -1) (catch IllegalStateException e (.getMessage e))))
(println (swap-vals! counter * 2) (reset-vals! counter 7))
(println (compare-and-set! counter 7 8) (compare-and-set! counter 7 9) @counter)
(remove-watch accounts :audit)
(open! :carol 5)
(println (count @log) (sort (keys @accounts)))
(let [v (volatile! 1)] (vswap! v + 41) (println @v (vreset! v 0)))
(def d (delay (println "computing") 42))
(println (realized? d) @d (force d) (realized? d))
