; An inventory of nested maps, no records.
(def inventory
  {:warehouse-a {:apples {:qty 10 :price 1/2} :pears {:qty 4 :price 3/4}}
   :warehouse-b {:apples {:qty 3 :price 1/2} :plums {:qty 20 :price 1/5}}})

(defn total-qty [inv item]
  (reduce + (keep #(get-in % [item :qty]) (vals inv))))

(println (total-qty inventory :apples) (total-qty inventory :kiwis))
(def inv2 (-> inventory
              (update-in [:warehouse-a :apples :qty] + 5)
              (assoc-in [:warehouse-c :kiwis] {:qty 1 :price 2})
              (update :warehouse-b dissoc :plums)))
(println inv2)
(println (keys inv2) (count inv2))
(println (apply merge-with + (map #(into {} (map (fn [[k v]] [k (:qty v)]) %)) (vals inv2))))
(println (select-keys (:warehouse-a inv2) [:pears :none]))
(println (into (sorted-map) (for [[w items] inv2, [item {:keys [qty price]}] items] [[w item] (* qty price)])))
(println (find {:a 1} :a) (find {:a 1} :b) (contains? [1 2] 1) (contains? {:a nil} :a))
(println (zipmap [:x :y :z] (range)) (merge {:a 1} nil {:b 2} {:a 3}))
(println (:apples (:warehouse-a inventory)) (:none inventory :default) ({:a 1} :b 2))
(def tags #{:fresh :local :organic})
(println (conj tags :sale) (disj tags :local) (tags :fresh) (:fresh tags))
(println (sorted-map :b 2 :a 1 :c 3) (sorted-set "pear" "apple" "fig"))
(def big (into {} (map (fn [i] [(keyword (str "k" i)) i]) (range 12))))
(println big)
(println (into {} (map (fn [i] [i (* i i)]) (range 10))))
(println (into {} (map (fn [i] [(str "s" i) i]) (range 10))))
(println (array-map :z 1 :a 2) (hash-map :z 1 :a 2) (empty {:a 1}) (not-empty []))
(println (update {:n 1} :n inc) (update {} :n (fnil inc 0)) (reduce-kv #(+ %1 %3) 0 {:a 1 :b 2}))
(println (seq {:a 1}) (first {:a 1}) (key (first {:a 1})) (val (first {:a 1})))
(println (get {"a" 1} "a") (get {[1 2] :v} [1 2]) (get {{:m 1} :map-key} {:m 1}))
(println (= {:a 1 :b 2} {:b 2 :a 1}) (= #{1 2} #{2 1}) (map? inv2) (set? tags))
