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
