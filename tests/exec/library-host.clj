;; The host: Math, the constants, the parsers of Integer, Long and Double,
;; Character, String's methods, System, casts, auto-promoting and unchecked
;; arithmetic.
(defn show [label v] (println label (pr-str v)))
(show "Math" [(Math/abs -3) (Math/abs -2.5) (Math/sqrt 16) (Math/cbrt 27) (Math/pow 2 10) (Math/exp 0) (Math/log Math/E) (Math/log10 1000)
              (Math/floor 2.7) (Math/ceil 2.1) (Math/round 2.5) (Math/round -2.5) (Math/round 2.4) (Math/rint 2.5) (Math/signum -3.0)
              (Math/sin 0) (Math/cos 0) (Math/tan 0) (Math/atan 1) (Math/atan2 1 1) (Math/hypot 3 4) (Math/max 1 2) (Math/min 1.5 2.5) Math/PI Math/E
              (Math/abs Long/MIN_VALUE) (Math/sqrt -1)])
(show "constants" [Integer/MAX_VALUE Integer/MIN_VALUE Long/MAX_VALUE Long/MIN_VALUE Double/MAX_VALUE Short/MAX_VALUE Byte/MIN_VALUE
                   Double/POSITIVE_INFINITY Double/NEGATIVE_INFINITY (NaN? Double/NaN)])
(show "parse" [(Integer/parseInt "42") (Integer/parseInt "-17") (Integer/parseInt "ff" 16) (Long/parseLong "9223372036854775807") (Double/parseDouble "2.5") (Double/parseDouble " 1e2 ")])
(doseq [s ["2147483648" "" "1.0" "abc"]]
  (show (str "parseInt " (pr-str s)) (try (Integer/parseInt s) (catch NumberFormatException e (.getMessage e)))))
(show "Character" [(Character/isDigit \5) (Character/isDigit \a) (Character/isLetter \a) (Character/isLetterOrDigit \_) (Character/isUpperCase \A) (Character/isLowerCase \A)
                   (Character/isWhitespace \space) (Character/isWhitespace \a) (Character/toUpperCase \a) (Character/toLowerCase \B) (Character/isDigit (int \7))])
(show "String/valueOf" [(String/valueOf 1) (String/valueOf \c) (String/valueOf 1.5) (String/valueOf true)])
(show "methods" [(.toUpperCase "abc") (.toLowerCase "ABC") (.length "hello") (.charAt "hello" 1) (.substring "hello" 1) (.substring "hello" 1 3) (.indexOf "hello" "l") (.indexOf "hello" (int \o))
                 (.contains "hello" "ell") (.startsWith "hello" "he") (.endsWith "hello" "lo") (.trim "  x  ") (vec (.split "a,b,c" ",")) (.replace "aaa" "a" "b") (.replace "abc" \b \x)
                 (.equals "a" "a") (.isEmpty "") (.toString 42) (.toString :k) (.. "  abc  " trim toUpperCase) (.lastIndexOf "hello" "l") (.equalsIgnoreCase "AbC" "aBc") (.concat "a" "b")])
(show "System" [(pos? (System/currentTimeMillis)) (pos? (System/nanoTime)) (nil? (System/getenv "PELLUX_SURELY_UNSET_VARIABLE")) (string? (System/getenv "PATH")) (Thread/sleep 1)])
(show "casts" [(int 3.9) (int -3.9) (long 2.5) (double 1) (float 1.5) (char 65) (byte 127) (short 300) (num 5) (bigint 10) (bigdec 1.5) (bigdec 2) (int \a) (long 1e18)])
(doseq [[label f] [["byte 200" #(byte 200)] ["int 3e10" #(int 3e10)] ["long 1e19" #(long 1e19)] ["char -1" #(char -1)]]]
  (show label (try (f) (catch IllegalArgumentException e (.getMessage e)) (catch ArithmeticException e (.getMessage e)))))
(show "promoting" [(+' Long/MAX_VALUE 1) (-' Long/MIN_VALUE 1) (*' Long/MAX_VALUE 2) (inc' Long/MAX_VALUE) (dec' Long/MIN_VALUE) (+' 1 2) (*' 3 4) (+' 1.5 1) (reduce *' (range 1 25))])
(show "overflow" (try (+ Long/MAX_VALUE 1) (catch ArithmeticException e (.getMessage e))))
(show "unchecked" [(unchecked-add Long/MAX_VALUE 1) (unchecked-subtract Long/MIN_VALUE 1) (unchecked-multiply Long/MAX_VALUE 2) (unchecked-dec Long/MIN_VALUE) (unchecked-int 3000000000) (unchecked-inc Long/MAX_VALUE) (unchecked-negate Long/MIN_VALUE)])
