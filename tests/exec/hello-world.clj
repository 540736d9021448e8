; The first program anyone writes; the dash in the file name is deliberate.
(println "Hello, World!")
