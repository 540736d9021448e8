; A macro called with too few arguments.
(println (when))
