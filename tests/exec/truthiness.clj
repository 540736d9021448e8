; Only nil and false are false: 0, "", empty collections and 0.0 are true.
(defn truthy [x] (if x "yes" "no"))
(println (truthy nil) (truthy false) (truthy true) (truthy 0) (truthy 0.0) (truthy ""))
(println (truthy '()) (truthy []) (truthy :k) (truthy 'nil) (truthy (/ 0 1)))
(println (not nil) (not false) (not 0) (not "") (not []) (not true))
(println (when 0 "0 is true") (when "" "empty string is true") (when [] "[] is true"))
(println (if (= 0 false) "same" "different") (if (nil? false) "nil" "not nil"))
(println (and 0 "" [] '() "all true") (or false nil "first truthy"))
