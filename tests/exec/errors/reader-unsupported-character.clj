; A character literal that names no character.
(def vowels #{\a \e \i \o \u})
(def separators [\space \tab \comma])
(println (count vowels) (count separators))
