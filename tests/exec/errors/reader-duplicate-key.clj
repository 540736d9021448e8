; A map literal may not name a key twice.
(def config {:host "localhost"
             :port 8080
             :host "example.org"})
