; About 300 lines of ordinary programs (from tests/exec), one after the other:
; the larger program of the exec rows of the bench.
; A file name that starts with a digit.
(println "2 + 2 =" (+ 2 2))
(println (str 2 "+" 2 "=" (+ 2 2)))
; A song, counted down from 3, in a file whose name starts with digits.
(defn bottles [n]
  (cond
    (= n 0) "no more bottles"
    (= n 1) "1 bottle"
    :else (str n " bottles")))
(defn verse [n]
  (println (str (bottles n) " of milk on the wall, " (bottles n) " of milk."))
  (println (str "Take one down, pass it around, " (bottles (dec n)) " of milk on the wall.")))
(defn sing [n]
  (when (pos? n)
    (verse n)
    (sing (dec n))))
(sing 3)
; The Ackermann function for small arguments.
(defn ack [m n]
  (cond
    (zero? m) (inc n)
    (zero? n) (ack (dec m) 1)
    :else (ack (dec m) (ack m (dec n)))))

(println (ack 0 0) (ack 1 2) (ack 2 3) (ack 3 3))
; and / or return the deciding value itself and stop evaluating early.
(println (and) (or) (and 1) (or 1) (and nil) (or nil))
(println (and 1 2) (and 1 nil 2) (and false nil) (and nil false) (and 1 false))
(println (or nil false) (or false nil) (or nil 0) (or false "x") (or 1 2))
(println (and true "last") (or nil false '()) (and [] "" 0))
(and false (println "not printed"))
(or 1 (println "not printed"))
(and (println "printed") (println "not printed either"))
(or (println "printed first") (println "printed second"))
(defn both? [a b] (and a b))
(defn either [a b] (or a b))
(println (both? 1 2) (both? nil 2) (either nil 3) (either false nil))
(println (and 1 (or nil 2) (or 3 4)) (or (and 1 nil) (and 2 3)))
; A big integer from ratio arithmetic makes every later product big:
; factorials and powers far beyond 64 bits, exact.
(def one (* (/ 1 2) 2))

(defn fact [n]
  (if (zero? n) one (* n (fact (dec n)))))

(println (fact 0) (fact 20))
(println (fact 21))
(println (fact 30))
(println (str (fact 25)))

(defn pow [b e]
  (if (zero? e) one (* b (pow b (dec e)))))

(println (pow 2 64) (pow 2 100))
(println (- (pow 2 64) (pow 2 64)) (quot (pow 2 100) (pow 2 90)))
(println (* 4611686018427387904 (* one 2)) (+ 9223372036854775807 one))
(println (/ (fact 22) (fact 20)) (/ (pow 2 70) (pow 6 3)))
; Integers to binary and hexadecimal digit strings with quot and rem.
(defn digit [d] (nth "0123456789abcdef" d))
(defn to-base [n base]
  (if (< n base)
    (str (digit n))
    (str (to-base (quot n base) base) (digit (rem n base)))))
(println (to-base 0 2) (to-base 5 2) (to-base 255 2) (to-base 1024 2))
(println (to-base 255 16) (to-base 48879 16) (to-base 9223372036854775807 16))
(defn bits [n] (if (zero? n) 0 (+ (rem n 2) (bits (quot n 2)))))
(println (bits 255) (bits 256) (bits 9223372036854775807))
; Functions that capture locals and parameters, returned and called later.
(defn adder [n] (fn [x] (+ x n)))
(def add5 (adder 5))
(def add10 (adder 10))
(println (add5 1) (add10 1) ((adder 100) 1))

(defn compose [f g] (fn [x] (f (g x))))
(def inc-then-double (compose (fn [x] (* 2 x)) inc))
(println (inc-then-double 3) ((compose inc inc) 0))

(defn make-greeter [greeting]
  (let [suffix "!"]
    (fn [name] (str greeting ", " name suffix))))
(def hi (make-greeter "Hi"))
(println (hi "Ann") ((make-greeter "Bye") "Ben"))

(defn curry3 [f] (fn [a] (fn [b] (fn [c] (f a b c)))))
(println ((((curry3 +) 1) 2) 3) ((((curry3 str) "a") "b") "c"))

(let [x 1
      f (fn [y] (+ x y))
      x 100]
  (println (f 1) x))

(defn value-of [n] (fn [] n))
(println ((value-of 7)) ((fn [] ((fn [] 42)))))
; Collatz sequence lengths, with even?, quot and a running maximum.
(defn steps [n]
  (cond
    (= n 1) 0
    (even? n) (inc (steps (quot n 2)))
    :else (inc (steps (+ (* 3 n) 1)))))

(defn best [i limit best-n best-steps]
  (if (> i limit)
    [best-n best-steps]
    (let [s (steps i)]
      (if (> s best-steps)
        (best (inc i) limit i s)
        (best (inc i) limit best-n best-steps)))))

(println (steps 1) (steps 6) (steps 27) (steps 97))
(println (best 1 1000 1 0))
; Chained comparisons and mixed number kinds.
(println (< 1 2) (< 2 1) (< 1 1) (<= 1 1) (> 2 1) (>= 1 2))
(println (< 1 2 3) (< 1 3 2) (<= 1 1 2) (<= 1 2 1) (> 3 2 1) (> 3 2 2) (>= 3 3 2))
(println (< 1) (> 5) (<= 1) (>= 1))
(println (< 1 1.5 2) (< 1 2.5 (/ 7 2) 4) (< (/ 1 3) 0.34) (> 0.5 (/ 1 3)) (<= 1.0 1))
(println (< -9223372036854775808 9223372036854775807) (> -0.0 0.0) (< -0.0 0.0) (<= -0.0 0.0))
(defn between? [lo x hi] (<= lo x hi))
(println (between? 1 5 10) (between? 1 11 10) (between? 1 1 1))
; Numeric contagion: a double anywhere makes a double, a ratio with
; integers stays exact.
(println (+ 1 2.0) (* 2 0.5) (- 5 5.0) (/ 6 3.0) (/ 6.0 3) (/ 1 4.0))
(println (+ 1 (/ 1 2)) (+ (/ 1 2) 0.5) (* (/ 1 3) 3.0) (- (/ 1 2) 1.5))
(println (+ 1 2 3.0 4) (* 1 2 3 4 0.5) (+ 0.5 (/ 1 2) 1))
(println (inc 1.5) (dec 0.5) (inc -1.0) (abs -2.5) (- 2.5))
(println (quot 7 2.0) (rem 7.0 2) (mod 7 2.0))
(println (= 2 (+ 1 1.0)) (= 2.0 (+ 1 1.0)) (< 1 1.5 2) (= 1 (* 2 (/ 1 2))))
(println (+ 1 1) (+ 1.0 1.0) (* 1.0 0) (* 0 1.5) (+ -0.0 0))
; Lines that end in CR LF, as a file saved on Windows has them.
(defn twice [x]
  (* 2 x))

(println "crlf" (twice 21))  ; a comment before the CR LF
(println "tab	inside" [1	2])
; declare lets two functions call each other.
(declare my-odd?)

(defn my-even? [n]
  (if (zero? n) true (my-odd? (dec n))))

(defn my-odd? [n]
  (if (zero? n) false (my-even? (dec n))))

(println (my-even? 10) (my-odd? 10) (my-even? 7) (my-odd? 7) (my-even? 0))

(declare ping pong)
(defn ping [n acc] (if (zero? n) acc (pong (dec n) (str acc "i"))))
(defn pong [n acc] (if (zero? n) acc (ping (dec n) (str acc "o"))))
(println (ping 5 "p"))
(println (my-even? 1000))
; def and defn: redefinition, functions held in vars, globals that refer to
; earlier globals, and a def inside the flow of the program.
(def x 1)
(println x)
(def x (+ x 1))
(println x)
(def sq (fn [n] (* n n)))
(println (sq 12))
(defn f [] "first f")
(println (f))
(defn f [] "second f")
(println (f))
(def y (sq x))
(defn uses-y [] (+ y 1))
(println y (uses-y))
(def y 100)
(println (uses-y))
(defn zero-args [] 42)
(defn many-args [a b c d e f] (+ a b c d e f))
(println (zero-args) (many-args 1 2 3 4 5 6))
(defn body-of-many [a]
  (println "one" a)
  (println "two" a)
  (* a 2))
(println (body-of-many 21))
(def v [(sq 2) (f) x])
(println v)
; do evaluates every form in order and gives the last value; function bodies
; and when bodies do the same.
(println (do))
(println (do 1))
(println (do (print "a ") (print "b ") "c"))
(defn noisy [tag value] (print tag "") value)
(println (+ (noisy "x" 1) (noisy "y" 2) (noisy "z" 3)))
(println [(noisy "first" 1) (noisy "second" 2)])
(println (str (noisy "s1" "p") (noisy "s2" "q")))
(do (println "nested") (do (println "deeper") (do (println "deepest"))))
(defn f [] (println "in f") (println "still in f") :end)
(println (f))
(println (let [a (noisy "let-a" 1) b (noisy "let-b" 2)] (+ a b)))
(println (if (noisy "cond" true) (noisy "then" :t) (noisy "else" :e)))
; Clojure equality: numbers of different categories are not equal, sequential
; collections compare by elements whatever their kind.
(println (= 1 1) (= 1 1.0) (= 1.0 1.0) (= 0.0 -0.0) (= (/ 1 2) 0.5) (= (/ 1 2) (/ 2 4)))
(println (= 1 (* (/ 2 3) (/ 3 2))) (= 2 (/ 4 2)) (= 1 2) (= 1))
(println (= [1 2] '(1 2)) (= [1 [2 3]] '(1 (2 3))) (= [] '()) (= [1] [1 2]) (= [[]] '(())))
(println (= nil nil) (= nil false) (= false false) (= '() nil) (= [] nil) (= [nil] [nil]))
(println (= "a" "a") (= "a" "b") (= "" "") (= "1" 1) (= :a :a) (= :a :b) (= :a "a"))
(println (= 'a 'a) (= 'a 'b) (= 'a :a) (= 'a "a") (= '(a b) (list 'a 'b)))
(println (= 1 1 1) (= 1 1 2) (= [1 2] [1 2] '(1 2)) (= true true) (= true 1))
(println (not= 1 2) (not= 1 1) (not= 1 1.0) (not= [1] '(1)) (not= 1 1 1) (not= 1 1 2) (not= nil))
(println (= [1.0] [1]) (= [(/ 1 2)] [(/ 2 4)]) (= '(1 "a" :b) [1 "a" :b]))
; Factorial up to the largest that fits in a long.
(defn fact [n]
  (if (<= n 1)
    1
    (* n (fact (dec n)))))

(defn show [n]
  (when (<= n 20)
    (println (str n "! = " (fact n)))
    (show (inc n))))

(show 0)
; Naive recursive Fibonacci, printed on one line with print.
(defn fib [n]
  (if (< n 2)
    n
    (+ (fib (- n 1)) (fib (- n 2)))))

(defn show [i]
  (when (<= i 20)
    (print (fib i) "")
    (show (inc i))))

(show 0)
(println)
(println "fib(25) =" (fib 25))
; FizzBuzz from 1 to 30, with cond and recursion.
(defn fizz [n]
  (cond
    (zero? (mod n 15)) "FizzBuzz"
    (zero? (mod n 3)) "Fizz"
    (zero? (mod n 5)) "Buzz"
    :else n))

(defn run [i limit]
  (when (<= i limit)
    (println (fizz i))
    (run (inc i) limit)))

(run 1 30)
; Doubles as Clojure prints them: shortest digits that read back, Java's
; layout (scientific from 10^7 up and below 10^-3).
(println (+ 0.1 0.2) (* 3 0.1) (- 0.3 0.1))
(println 100.0 (* 1.0 100) 1.0 -1.0 0.5 (/ 1.0 3) (/ 2.0 3))
(println 1000000.0 9999999.0 10000000.0 12345678.0 123456789.0)
(println 10000000000.0 (* 1.0 10000000000) 15000000000.0 (* 2.0 4611686018427387904))
(println 0.001 0.0015 0.0001 0.00012 0.00001 (/ 1.0 1000000))
(println -0.0 (- 0.0) (* -1 0.0) (+ -0.0 0.0) (- 0.0 0.0))
(println 3.141592653589793 2.718281828459045 1.7976931348623157 (* 1.1 1.1))
(println (* 4.35 100) (+ 0.1 0.7) (/ 10.0 4) (* 0.5 0.5 0.5))
(println 9007199254740993.0 (* 1.0 9007199254740993))
(println (str 0.1) (str 10000000.0) (str -0.0) (str [0.0001 100.0]))
(println (+ 1 0.0001) (- 1.0 0.9))
; Infinities and NaN: print shows ##Inf, ##-Inf and ##NaN, str alone shows
; Java's names, str inside a collection the readable forms again. They come
; from overflow, not from a division by zero: Clojure divides a double by
; zero into ##Inf only where its compiler sees primitive doubles (literals),
; and throws "Divide by zero" on the same values held in vars or locals.
(def e50 100000000000000000000000000000000000000000000000000.0)
(def inf (* e50 e50 e50 e50 e50 e50 e50))
(def ninf (- inf))
(def nan (- inf inf))
(println inf ninf nan)
(println [inf ninf nan] (list nan))
(println (str inf) (str ninf) (str nan))
(println (str [inf ninf nan]))
(println (* 2 inf) (- inf) (/ 1 inf) (/ -1 inf) (* 0 inf) (+ inf ninf))
(println (= nan nan) (= inf inf) (< 1 inf) (> ninf 0) (< 1 nan) (> 1 nan))
(println (max 1 nan) (max nan 1) (min 1 inf) (abs ninf))
(println (zero? nan) (pos? inf) (neg? ninf))
(def e18 (* 1.0 1000000000000000000))
(println (* e18 e18) (* e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18 e18))
; Anonymous functions called at once, stored in collections and passed on.
(println ((fn [x] (* x 2)) 21))
(println ((fn [] "no args")))
(println ((fn [a b c] (str a b c)) 1 "-" 2))
(def ops [+ - * max])
(defn apply-all [fs a b]
  (if (empty? fs)
    '()
    (conj (apply-all (rest fs) a b) ((first fs) a b))))
(println (apply-all ops 7 3))
(println (apply-all (list (fn [a b] (- b a)) (fn [a b] [a b])) 1 2))
(println ((nth [inc dec] 1) 5) ((first (list dec)) 0))
(defn make-op [kind]
  (cond
    (= kind :add) +
    (= kind :mul) *
    :else (fn [a b] (str a kind b))))
(println ((make-op :add) 2 3) ((make-op :mul) 2 3) ((make-op :other) 2 3))
(println ((fn [f] (f (f 2))) (fn [n] (* n n))))
(println (let [f (fn [x] (+ x 1)) g f] (g (f 1))))
; Euclid's algorithm, and the least common multiple built on it.
(defn gcd [a b]
  (if (zero? b)
    a
    (gcd b (mod a b))))

(defn lcm [a b]
  (quot (* a b) (gcd a b)))

(println (gcd 48 18) (gcd 17 5) (gcd 0 9) (gcd 1071 462))
(println (lcm 4 6) (lcm 21 6))
(println (gcd 3037000499 2147483647))
