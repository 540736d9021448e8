; A String method called on nil or on a value of another class, as
; Clojure's reflection reports it, and clojure.string's
; functions given nil; a class's names.
(require '[clojure.string :as s])
(defn upper [x] (.toUpperCase x))
(defn tail [x] (.substring x 1))
(defn text [x] (.toString x))
(defn same? [x] (.equals x 1))
(defn report [f]
  (println (try (f) (catch Exception e (str (class e) ": " (.getMessage e))))))
(run! report [#(upper "ok") #(upper 5) #(tail 5) #(upper nil) #(text nil) #(same? nil) #(tail nil) #(upper :k)
              #(.substring "abc" 1 2 3) #(text 42) #(same? 1)])
(defn report-named [[n f]]
  (println n (try (pr-str (f)) (catch Exception e (str (.getSimpleName (class e)) ": " (.getMessage e))))))
(run! report-named [["upper-case" #(s/upper-case nil)] ["lower-case" #(s/lower-case nil)] ["capitalize" #(s/capitalize nil)]
              ["trim" #(s/trim nil)] ["triml" #(s/triml nil)] ["trimr" #(s/trimr nil)] ["trim-newline" #(s/trim-newline nil)]
              ["blank?" #(s/blank? nil)] ["reverse" #(s/reverse nil)] ["split" #(s/split nil #",")] ["split-lines" #(s/split-lines nil)]
              ["includes?" #(s/includes? nil "a")] ["includes?2" #(s/includes? "a" nil)] ["starts-with?" #(s/starts-with? nil "a")]
              ["ends-with?" #(s/ends-with? nil "a")] ["index-of" #(s/index-of nil "a")] ["last-index-of" #(s/last-index-of nil "a")]
              ["replace" #(s/replace nil "a" "b")] ["replace-first" #(s/replace-first nil "a" "b")] ["escape" #(s/escape nil {})]
              ["join" #(s/join "," nil)] ["subs" #(subs nil 1)] ["re-find" #(re-find #"a" nil)] ["re-matches" #(re-matches #"a" nil)]
              ["re-seq" #(re-seq #"a" nil)] ["re-pattern" #(re-pattern nil)] ["split2" #(s/split "a,b" nil)]])
(println (.getName (class 1)) (.getSimpleName (class 1)) (.getSimpleName (class ())) (.getName String)
         (.getSimpleName clojure.lang.IPersistentMap))
