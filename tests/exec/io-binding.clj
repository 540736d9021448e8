; binding gives dynamic vars a value for as long as its body runs, and the
; value before comes back on the way out, by a value or by an exception.
(def ^:dynamic *depth* 0)
(def ^:dynamic *name* "root")
(defn describe [] (str *name* "@" *depth*))

(println (describe))
(println (binding [*depth* 1] (describe)) (describe))
; Every value is computed before any var takes its own.
(println (binding [*depth* 5 *name* (str "was " *depth*)] (describe)))
(println (binding [*depth* 1]
           (binding [*depth* (inc *depth*) *name* "inner"]
             (describe))))
(println (try
           (binding [*depth* 9 *name* "thrown"]
             (throw (ex-info (describe) {})))
           (catch Exception e (ex-message e)))
         (describe))
(defn nest [n]
  (if (zero? n)
    (describe)
    (binding [*depth* (inc *depth*)] (nest (dec n)))))
(println (nest 40) (describe))
; set! changes the binding only, which ends with it.
(println (binding [*depth* 1] (set! *depth* 7) (describe)) (describe))
; A lazy seq realised outside the binding sees the value outside.
(def later (binding [*depth* 3] (map (fn [_] *depth*) [1 2])))
(println later)
(println (binding [*depth* 3] (doall (map (fn [_] *depth*) [1 2]))))
; A function made inside sees the binding in force when it is called.
(def f (binding [*name* "made"] (fn [] *name*)))
(println (f) (binding [*name* "called"] (f)))
(println (binding [*depth* 2] (loop [i 0 acc []] (if (< i 3) (recur (inc i) (conj acc (+ i *depth*))) acc))))
(binding [])
(println (binding [] :empty))
