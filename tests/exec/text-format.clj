; format and printf with Java's Formatter.
(println (format "%s %d %5.2f %e %g" "x" 42 3.14159 12345.678 0.0001234))
(println (format "%x %X %o %c %b %b %%" 255 255 8 (first "A") nil 1))
(println (format "[%-6s][%6s][%06d][%+d][%,d][%(d]" "ab" "ab" 42 42 1234567 -5))
(println (format "%2$s %1$s" "a" "b") (format "%.3s" "abcdef") (format "%#x" 255) (format "%.0f %.1f" 2.5 0.15))
(println (format "%s %s" [1 2] :k) (format "%08.3f" -3.5))
(printf "%s-%s%n" 1 2)
(printf "no args\n")
(println (format "%s" nil) (format "%d%%" 50))
