; The threading macros.
(println (-> 5 inc (* 2) (- 1)))
(println (->> 5 inc (* 2) (- 1)))
(println (-> [1 2 3] (conj 4) count))
(println (->> [1 2 3] (apply +) (str "sum: ")))
(println (-> {:a {:b 1}} :a :b inc))
(println (as-> 10 x (inc x) (* x x) (- x 1)))
(println (as-> [1 2] v (conj v 3) (count v) (str "count " v)))
(prn (some-> {:user {:name "ann"}} :user :name))
(prn (some-> {:user nil} :user :name))
(prn (some->> [1 2 3] first inc) (some->> nil first inc))
(defn adjust [n & {:keys [double? negate?]}]
  (cond-> n
    double? (* 2)
    negate? -
    true inc))
(println (adjust 5) (adjust 5 :double? true) (adjust 5 :double? true :negate? true))
(println (cond->> [1 2 3] true (cons 0) false (cons -1)))
(println @(doto (atom 1) (swap! inc) (swap! * 10)))
(println (doto "value" println))
(println (-> "a" (str "b") (str "c") (vector 1)))
(println (-> (ex-info "inner" {}) (->> (ex-info "outer" {})) .getCause .getMessage))
