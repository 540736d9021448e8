; A #() inside another has no way to name its own arguments.
(println (map #(#(+ % %) %) [1 2]))
