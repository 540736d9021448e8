; Closures over every kind of local: loop locals (each closure keeps the
; value of its own iteration), destructured locals, a catch's exception,
; doseq and letfn locals, and a definition inside a let.
(def thunks
  (loop [i 0 acc []]
    (if (< i 3) (recur (inc i) (conj acc (fn [] (* i 10)))) acc)))
(println ((first thunks)) ((second thunks)) ((last thunks)))

(let [[a b] [1 2] {:keys [c]} {:c 3}]
  (def summer (fn [x] (+ a b c x))))
(println (summer 4))

(def describe-failure
  (try (/ 1 0) (catch ArithmeticException e (fn [] (str "it was: " (.getMessage e))))))
(println (describe-failure))

(def collected (atom []))
(doseq [x [1 2 3] :let [y (* x x)]]
  (swap! collected conj (fn [] [x y])))
(println (loop [fs @collected acc []] (if (seq fs) (recur (rest fs) (conj acc ((first fs)))) acc)))

(let [counter (atom 0)]
  (defn next-id! [] (swap! counter inc)))
(println (next-id!) (next-id!) (next-id!))

(letfn [(make-adder [n] (fn [x] (+ x n)))]
  (let [adders (loop [n 0 fs []] (if (= n 3) fs (recur (inc n) (conj fs (make-adder n)))))]
    (println ((nth adders 0) 100) ((nth adders 2) 100))))

(defn make-counter []
  (let [n (volatile! 0)]
    {:inc (fn [] (vswap! n inc)) :get (fn [] @n)}))
(let [{:keys [inc get]} (make-counter)]
  (inc) (inc)
  (println (get)))

(defn compose-all [& fs]
  (loop [f identity fs fs]
    (if (seq fs)
      (recur (let [g (first fs)] (fn [x] (g (f x)))) (rest fs))
      f)))
(println ((compose-all inc #(* 2 %) dec) 5))
