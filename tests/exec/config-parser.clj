; Parses "key=value" config lines and command options with destructuring.
(require '[clojure.string :as str])

(defn parse-line [line]
  (let [[_ k v] (re-matches #"\s*([\w.-]+)\s*=\s*(.*?)\s*" line)]
    (when k [(keyword k) v])))

(defn parse-config [text]
  (into {} (keep parse-line) (str/split-lines text)))

(def config (parse-config "host = example.org\nport=8080\n# comment\n debug = true \n"))
(println config)

(defn connect [{:keys [host port debug timeout] :or {timeout "30"} :as cfg}]
  (str host ":" (parse-long port) " debug=" (parse-boolean debug)
       " timeout=" timeout " keys=" (count cfg)))
(println (connect config))

(defn options [& {:keys [verbose level] :or {level 1}}]
  [verbose level])
(println (options) (options :verbose true) (options :level 3 :verbose false))

(defn tokens [s] (re-seq #"\d+|[-+*/()]" s))

(defn parse-expr [[tok & more :as toks]]
  (cond
    (nil? tok) [nil nil]
    (= tok "(") (let [[op & rest1] more]
                  (loop [args [] ts rest1]
                    (if (= (first ts) ")")
                      [(apply list (symbol op) args) (next ts)]
                      (let [[a ts2] (parse-expr ts)] (recur (conj args a) ts2)))))
    (re-matches #"\d+" tok) [(parse-long tok) more]
    :else [(symbol tok) more]))

(let [[form remaining] (parse-expr (tokens "(+ 1 (* 2 3) (- 10 4))"))]
  (prn form remaining))
(let [{a :a, {:strs [x y]} :nested, [first-v & others] :v} {:a 1 :nested {"x" 2 "y" 3} :v [4 5 6]}]
  (println a x y first-v others))
(let [{:syms [p q]} {'p 1 'q 2} {:keys [user/id]} {:user/id 7}] (println p q id))
(let [[a [b [c d]] & {:as rest-map}] [1 [2 [3 4]] :k :v]] (println a b c d rest-map))
(doseq [[i {:keys [n]}] (map-indexed vector [{:n :a} {:n :b}])] (println i n))
(println (for [[k v] {:a 1 :b 2} :let [s (str k v)] :when (odd? v)] s))
(if-let [[x] (seq [])] (println "some" x) (println "none"))
(when-let [{:keys [host]} config] (println "host is" host))
