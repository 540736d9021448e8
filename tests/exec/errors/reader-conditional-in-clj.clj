; Reader conditionals are for .cljc files.
(println #?(:clj "jvm" :cljs "js"))
