(ok)
  (a (b)
