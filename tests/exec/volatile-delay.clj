; Volatiles and delays.
(def v (volatile! 1))
(println @v (vswap! v inc) (vswap! v + 10) (vreset! v 0) @v (volatile? v) (volatile? 1))

(def d (delay (println "computing the delay") 42))
(println (realized? d))
(println @d (force d) (deref d))
(println (realized? d))
(println (force 7) (delay? d) (delay? 7))

(def calls (atom 0))
(def lazy-value (delay (swap! calls inc) :done))
(println @calls (force lazy-value) (force lazy-value) @calls)

(def failing (delay (throw (Exception. "delay failed"))))
(println (try @failing (catch Exception e (.getMessage e))))
(println (try @failing (catch Exception e (str "again: " (.getMessage e)))))
(println (realized? failing))
(println (deref (delay nil)) (realized? (delay 1)))
