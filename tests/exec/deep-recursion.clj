; Deep but bounded recursion: 2500 nested calls (Clojure's default stack
; holds about 5000 of these, so 10000 would overflow it), and a sum to
; 100000 in chunks of 1000 that keep the stack bounded.
(defn sum-to [n]
  (if (zero? n) 0 (+ n (sum-to (dec n)))))

(defn count-down [n]
  (if (zero? n) :done (count-down (dec n))))

(println (sum-to 2500))
(println (count-down 2500))

(defn sum-range [a b]
  (if (> a b) 0 (+ a (sum-range (inc a) b))))

(defn sum-chunks [from to acc]
  (if (> from to)
    acc
    (sum-chunks (+ from 1000) to (+ acc (sum-range from (min to (+ from 999)))))))

(println (sum-chunks 1 100000 0))
(println (sum-chunks 1 10 0))
