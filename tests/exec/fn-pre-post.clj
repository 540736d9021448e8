; :pre and :post conditions that hold, and a condition map that is the
; body itself when nothing follows it.
(defn safe-div [a b]
  {:pre [(number? a) (not= 0 b)]
   :post [(number? %)]}
  (/ a b))
(println (safe-div 10 4) (safe-div 9 3))

(defn clamp [lo hi x]
  {:pre [(<= lo hi)] :post [(<= lo % hi)]}
  (max lo (min hi x)))
(println (clamp 0 10 -5) (clamp 0 10 5) (clamp 0 10 50))

(defn just-a-map [x] {:value x})
(println (just-a-map 3))

(def positive-inc (fn [x] {:pre [(pos? x)]} (inc x)))
(println (positive-inc 1))

(defn checked [x]
  {:post [(string? %)]}
  (println "computing")
  (str x))
(println (checked 42))
(println (try (safe-div 1 0) (catch AssertionError e (.getMessage e))))
(println (try (clamp 5 1 3) (catch Throwable e (str "caught: " (.getMessage e)))))
