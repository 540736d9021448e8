;; clojure.pprint/pprint at the default right margin: what fits stays on one
;; line; a block that does not breaks at every item, indented under its
;; first, and a break inside breaks every block around it.
(require '[clojure.pprint :refer [pprint]])

;; vectors around the margin: 27 numbers fit, 28 do not
(pprint (vec (range 26)))
(pprint (vec (range 27)))
(pprint (vec (range 28)))
;; a line of 72 characters fits, one of 73 breaks
(pprint [:aaaaaaaaaaaaaaaaaaaaaaa :bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb :cccccccccccc])
(pprint [:aaaaaaaaaaaaaaaaaaaaaaa :bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb :ccccccccccccc])
;; a block counts the ", " after it up to the next entry: with the comma, 71
;; characters fit and 72 break the entry
(pprint {:a 1 :b [:aaaaaaaaaaaaaaaaaaaaaaa :bbbbbbbbbbbbbbbbbbbbbbbbbbb :ccccccccc] :c 3})
(pprint {:a 1 :b [:aaaaaaaaaaaaaaaaaaaaaaa :bbbbbbbbbbbbbbbbbbbbbbbbbbb :cccccccccc] :c 3})
;; an inner break breaks the outer block too, before and after it
(pprint [[:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa :bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb] 1 2])
(pprint [1 2 [:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa :bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb]])
(pprint [[1 2 3] [4 5 6]])
(pprint (vec (for [i (range 8)] (vec (range i (+ i 6))))))
;; maps: an entry that does not fit puts its value under its key
(pprint {:a (vec (range 30)) :b {:c "hello world" :d [1 2 3]}})
(pprint {:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"})
(pprint {:name "Alice" :age 30 :email "alice@example.com" :roles [:admin :user]
         :address {:street "123 Main St" :city "Springfield"}})
(pprint (zipmap (map #(keyword (str "key" %)) (range 12)) (range 12)))
(pprint {[1 2] {:x [1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20]} "k" '(a b c)})
(pprint {:a/x 1 :a/y [:a/z "a long enough string to push this map past the margin"]})
(pprint [{:id 1 :tags ["x" "y" "z"] :meta {:created "2020-01-01" :updated "2021-02-02"}} {:id 2 :tags [] :meta nil}])
;; lists, lazy seqs and sets, and the reader macros pprint writes back
(pprint '(defn foo [x] (let [y (* x 2)] (+ y 1) (println "a long string here to wrap" x y))))
(pprint (range 50))
(pprint (map (fn [i] {:i i :sq (* i i) :name (str "item-" i)}) (range 5)))
(pprint (set (range 40)))
(pprint ['(quote a) '(clojure.core/deref b) '(var c) '(clojure.core/unquote d) '(quote a b)])
;; deep nesting, atoms and the empty collections
(pprint [1 [2 [3 [4 [5 [6 [7 [8 [9 [10 [11 [12 [13 [14 [15 [16 [17 [18 [19 [20 [21 [22 [23 [24]]]]]]]]]]]]]]]]]]]]]]]])
(pprint (frequencies "the quick brown fox jumps over the lazy dog"))
(pprint [\a \space "x y " 1.5 2N 1/3 -0.0 ##Inf :kw 'sym nil true])
(pprint [{} [] () #{} "" nil])
(pprint nil)
(pprint "a string")
