(f
  "abc