;; re-matcher: each re-find on a matcher finds the next match, re-groups
;; gives the last one, with nil for a group that took no part.
(let [m (re-matcher #"(\d+)(x)?" "a12b345x c6")]
  (prn (re-find m) (re-groups m))
  (prn (re-find m) (re-groups m))
  (prn (re-find m))
  (prn (re-find m) (re-find m)))
(let [m (re-matcher #"\w+" "one two three")]
  (prn (loop [words []] (if-let [w (re-find m)] (recur (conj words w)) words))))
;; empty matches move on one character, as re-seq does
(let [m (re-matcher #"a*" "baab")]
  (prn (re-find m) (re-find m) (re-find m) (re-find m) (re-find m)))
(let [m (re-matcher #"(?<year>\d{4})-(?<month>\d\d)" "on 2024-03 and 1999-12")]
  (prn (re-find m) (re-find m) (re-groups m) (re-find m)))
(prn (re-find (re-matcher #"z" "abc")))
(let [m (re-matcher #"b" "abc")]
  (re-groups m))
