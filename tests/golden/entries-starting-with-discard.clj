(do) (f) (discard 1)
