; Classes as values: instance? over values and exceptions, class and type,
; and the class of a value compared, kept in sets and printed.
(def samples [1 1.5 1N 1/2 1.5M "s" \c :k 'sym true nil [1] {:a 1} #{1} '(1) () (range 3) (map inc [1]) (seq [1 2])
              (sorted-map 1 2) (sorted-set 1) (first {:a 1}) (atom 0) #"re" (cons 0 nil)])
(doseq [x samples]
  (println (if (instance? clojure.lang.IDeref x) (str "holding " @x) (pr-str x)) (class x)
           (mapv #(instance? % x) [Object Number Comparable CharSequence String Long Double Integer
                                    clojure.lang.IPersistentCollection clojure.lang.IPersistentMap
                                    clojure.lang.IPersistentVector clojure.lang.IPersistentSet clojure.lang.ISeq
                                    clojure.lang.Sequential clojure.lang.Associative clojure.lang.Counted
                                    clojure.lang.IFn clojure.lang.Seqable clojure.lang.IDeref java.util.Map
                                    java.util.List java.util.Collection clojure.lang.Named clojure.lang.Sorted])))
(println (instance? Exception (ex-info "x" {})) (instance? RuntimeException (ex-info "x" {}))
         (instance? Throwable (Exception. "x")) (instance? Exception "x") (instance? String (Exception. "x"))
         (instance? Object (Exception. "x")) (instance? ArithmeticException (Exception. "x")))
(println (class (Exception. "x")) (class (ex-info "x" {})))
(println (= (class 1) Long) (= (class 1) (class 2)) (= (class 1) (class 1.0)) (= String java.lang.String)
         (not= Long Double) (contains? #{Long String} (class "a")) (get {Long :long String :string} (class 7)))
(println (str Long) (str clojure.lang.IPersistentMap) (str java.util.List) (pr-str String) [Long String])
(println (class nil) (type 1) (type "a") (type {}))
(defn describe [x]
  (condp instance? x
    String (str "a string of " (count x))
    Long (str "a long, " (if (even? x) "even" "odd"))
    Double "a double"
    clojure.lang.IPersistentMap (str "a map of " (count x))
    clojure.lang.Sequential (str "a sequence of " (count x))
    "something else"))
(run! (comp println describe) ["abc" 4 7 2.5 {:a 1 :b 2} [1 2 3] '(1) #{1}])
(println (group-by class [1 "a" 2 "b" :c]))
