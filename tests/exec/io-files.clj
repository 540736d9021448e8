(require '[clojure.java.io :as io])
; spit writes a value's text in place of a file's, or after it with
; :append; slurp reads it back whole, and a reader of the file gives lines.
(def path "io-files-scratch.txt")
(prn (spit path "one\r\ntwo\n"))
(spit path 3 :append true)
(spit path [:four "five"] :append true)
(prn (slurp path))
(with-open [r (io/reader path)]
  (prn (line-seq r)))
(spit path nil)
(prn (slurp path))
(spit path "lone\rcr\n\n")
(with-open [r (io/reader path)
            s (io/reader path)]
  (prn (.readLine r) (line-seq s) (line-seq r)))
(spit path "replaced" :append false)
(prn (slurp path))
(binding [*in* (io/reader path)]
  (prn (read-line) (read-line)))
(defn failure [f]
  (try (f) (catch java.io.IOException e [(instance? java.io.FileNotFoundException e) (ex-message e)])))
(prn (failure #(slurp "io-files-missing.txt")))
(prn (failure #(io/reader "io-files-missing.txt")))
(prn (failure #(spit "io-files-no-dir/x.txt" "x")))
(prn (failure #(slurp ".")))
(prn (try (slurp "io-files-missing.txt") (catch java.io.FileNotFoundException e :not-found)))
