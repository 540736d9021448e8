(Def x 1) (DEF y) (define z)
