;; read-string and clojure.edn/read-string over the reader's syntax: each
;; text read by both, with what each gives or the exception it throws.
(require '[clojure.edn :as edn])

(defn show [reader-name f s]
  (try (let [v (f s)] (println reader-name (pr-str s) "=>" (pr-str v)))
       (catch NumberFormatException e (println reader-name (pr-str s) "NumberFormatException" (.getMessage e)))
       (catch ArithmeticException e (println reader-name (pr-str s) "ArithmeticException" (.getMessage e)))
       (catch IllegalArgumentException e (println reader-name (pr-str s) "IllegalArgumentException" (.getMessage e)))
       (catch RuntimeException e (println reader-name (pr-str s) "RuntimeException" (.getMessage e)))))

(def texts
  [;; numbers
   "42" "-7" "+5" "0" "-0" "00" "017" "08" "08.5" "0x1F" "-0X1f" "0x" "0x1FN" "2r1010" "36rZZ" "2r102" "37r1"
   "9223372036854775807" "-9223372036854775808" "9223372036854775808" "0xFFFFFFFFFFFFFFFF" "12N" "0N" "09N" "1N2"
   "1.5" "3." "1e3" "1e+5" "1.e5" "-1.5E-3" "+1.5" "1e400" "-0.0" "1e" "1.0e" "1.2.3" "1x" "-1a" ".5"
   "1.5M" "2M" "-1.50M" "1e2M" "1.5e3M" "1/2" "4/2" "-6/4" "+1/2" "1/0" "1/2N" "0.5/2" "1/-2" "##Inf" "##-Inf" "##NaN" "##Foo"
   ;; strings and characters
   "\"a\\nb\\t\\\"q\\\" \\u0041 \\101 \\7\"" "\"\\u00e9\\uD83D\\uDE00x\"" "\"a\\\\b\"" "\"abc" "\"\\u12\"" "\"\\u12g4\""
   "\"\\400\"" "\"\\q\"" "\"\\8\"" "\\a" "\\x" "\\(" "\\)x" "\\newline" "\\space" "\\tab" "\\backspace" "\\formfeed"
   "\\return" "\\u0041" "\\u00e9" "\\uD800" "\\u00" "\\u12G4" "\\o101" "\\o777" "\\o1234" "\\o8" "\\foo" "\\"
   (str "\\" (char 233))
   ;; symbols, keywords and the three constants
   "nil" "true" "false" "nilx" "a" "a/b" "a/b/c" "/" "clojure.core//" "a//" "/a" "a/" "-" "+" "-a" "+x"
   "a'b" "a#b" "a%b" "a@b" "a:" "a::b" "a:b" ":a" ":a/b" "::a" ":1" ":a/" ":a:b" ":"
   ;; collections
   "(1 2 3)" "()" "[1 [2] {:a 1}]" "{:a 1 :b 2}" "#{1 2 3}" "(a b . c)" "{:a}" "#{1 1}" "{:a 1 :a 2}"
   "(1 2" "[1 2)" ")" "#{" "(1 #_2 3)" "[1 ;c\n 2]" "#{1 #_2}" "{:a #_1 2}" "(let [x 1] {:x x, :y [x \"x\"]})"
   "#:a{:b 1 :c/d 2 :_/e 3 f 4 \"s\" 5}" "#:a {:b 1}" "#::{:b 1}" "#:a[1]" "#:{:b 1}"
   ;; the rest of the reader, and where there is no form
   "" "   " "  \n\t,,42" "\u00a0 5" "; c\n5" "#!c\n7" "1 2" "#_1 2" "#_" "'a" "@a" "~a" "~@a" "#'x" "(quote)"
   "^:k [1]" "^{:a 1} {:b 2}" "^\"t\" x" "^:k 1" "^1 [1]" "#\"a+\"" "#foo 1" "#?(:clj 1)" "#?@(:clj [1])" "#=" "%" "%1"])

(doseq [s texts]
  (show "core" read-string s)
  (show "edn " edn/read-string s))

;; What reads back equals what was printed.
(def data {:n [1 -2 3.5 1/3 7N 2.50M] :s #{"x" \y :z 'w} :l '(nil true false) :m {[1 2] {"k" {}}}})
(println (= data (read-string (pr-str data))) (= data (edn/read-string (pr-str data))))
(prn (edn/read-string nil) (edn/read-string {:eof :done} "") (read-string {:eof :done} " "))
(prn (map (comp inc read-string) ["1" "2" "3"]))
