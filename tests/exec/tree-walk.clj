; Walking trees of nested data.
(require '[clojure.walk :as walk])

(def tree {:value 1
           :children [{:value 2 :children [{:value 4 :children []}]}
                      {:value 3 :children [{:value 5 :children []}
                                           {:value 6 :children [{:value 7 :children []}]}]}]})

(defn tree-sum [{:keys [value children]}]
  (+ value (reduce + 0 (map tree-sum children))))

(defn depth [{:keys [children]}]
  (if (empty? children) 1 (inc (apply max (map depth children)))))

(defn paths [{:keys [value children]}]
  (if (empty? children)
    [[value]]
    (for [c children, p (paths c)] (cons value p))))

(println (tree-sum tree) (depth tree))
(println (paths tree))
(println (map :value (tree-seq #(seq (:children %)) :children tree)))
(println (walk/postwalk #(if (number? %) (* 10 %) %) [1 [2 {:a 3}] #{4}]))
(println (walk/prewalk-replace {:a :b} '(:a [:a {:a :c}])))
(println (walk/keywordize-keys {"x" 1 "y" {"z" 2}}))

(letfn [(leaves [t] (if (sequential? t) (mapcat leaves t) [t]))
        (size [t] (count (leaves t)))]
  (println (leaves '(1 (2 3) [4 (5 [6])])) (size [[1] [2 [3]]])))

(defn insert [node x]
  (cond (nil? node) {:v x}
        (< x (:v node)) (update node :l insert x)
        :else (update node :r insert x)))
(defn in-order [node]
  (when node (concat (in-order (:l node)) [(:v node)] (in-order (:r node)))))
(def bst (reduce insert nil [5 3 8 1 4 7 9 2 6]))
(println (in-order bst))
(println (get-in bst [:l :r :v]) (get-in bst [:r :r :r] :leaf))
(println (flatten [1 [2 [3 [4]]] '(5)]))
(prn (walk/stringify-keys {:a {:b 1}}))
