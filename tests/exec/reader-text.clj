; Strings with every escape, and characters.
(println "tab\there" "new\nline" "quote\"d" "back\\slash")
(println "caf\u00e9" "\u0041\u0042" "\101\102\103" "\60\061")
(println (count "a\bb") (count "a\fb") (count "a\rb") (count "\0") (count "\377"))
(println (str "x" "\u00e9" "y") (count "\u00e9"))
(println \a \Z \( \; \\ (str \a \b \c))
(println (str \newline) (str \tab) (str \space) (str \return) (str \backspace) (str \formfeed))
(println (str \u0041 \o102 \u00e9))
(println (count (str \a \b)) (count (str \newline)))
(println "multi
line string")
