(+ echo 1)
