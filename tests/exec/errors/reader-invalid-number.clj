; A leading zero makes an octal number, and 9 is no octal digit.
(println 07)
(println 09)
