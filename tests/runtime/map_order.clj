;; Prints maps and sets of 9 to 100 keys of every kind, built the ways a
;; program builds them, as clojure prints them: map_order.nim prints the same
;; through the runtime, and map_order.sh compares the two texts. The order of
;; a map of more than eight entries, and of any set, is the layout of
;; Clojure's hash trie under Clojure's hash values.
(defn key-of [kind k]
  (case kind
    "long" (- (* k 7919) 300000)
    "big-long" (* k 1000000007)
    "string" (str "s" k)
    "text" (str "é" k "😀")
    "keyword" (keyword (str "k" k))
    "ns-keyword" (keyword "ns" (str "k" k))
    "symbol" (symbol (str "y" k))
    "char" (char (+ 40 k))
    "double" (* k 0.5)
    "ratio" (/ k 7)
    "vector" [k (- k)]
    ;; "Aa" and "BB" have one String.hashCode, so these strings all share a
    ;; hash: a collision node, among longs in the mixed-in half.
    "collide" (if (even? k)
                (apply str (map #(if (bit-test k %) "Aa" "BB") (range 1 8)))
                k)
    "mixed" (key-of (["long" "string" "keyword" "vector"] (mod k 4)) k)))

(def kinds ["long" "big-long" "string" "text" "keyword" "ns-keyword" "symbol" "char" "double" "ratio" "vector" "collide" "mixed"])

(doseq [kind kinds
        n [9 10 17 33 64 100]]
  (let [ks (map #(key-of kind %) (range n))
        by-assoc (reduce (fn [m k] (assoc m k n)) {} ks)
        by-hash-map (apply hash-map (interleave ks (range)))
        a-set (apply hash-set ks)
        thinned (reduce dissoc by-assoc (filter #(not= 0 (mod (hash %) 3)) ks))]
    (println kind n "assoc" (pr-str by-assoc))
    (println kind n "hash-map" (pr-str by-hash-map))
    (println kind n "set" (pr-str a-set))
    (println kind n "thinned" (pr-str thinned))
    (println kind n "hashes" (pr-str (map hash ks)))))
