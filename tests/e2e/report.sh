# The whole error report on standard error for a few real files.
source "$(dirname "$0")/lib.bash"

printf '(defn f [x]\n  (+ x 1))\n\n(println (f 2]\n' > unclosed.clj
run read unclosed.clj
expect "mismatched closer" 'unclosed.clj:4:14: error: Empty token at position 37
(println (f 2]
             ^
Error: unhandled exception: Empty token at position 37 [ReaderError]
' "$err"
expect "nothing printed" "" "$out"

# "Unterminated list" points at the parenthesis that was never closed.
printf '(ok)\r\n(let [x 1]\r\n\t(println x)\r\n' > open.clj
run compile open.clj
expect "unterminated list" 'open.clj:2:1: error: Unterminated list
(let [x 1]
^
Error: unhandled exception: Unterminated list [ReaderError]
' "$err"

printf '(defn add [a 2]\n\t(+ a 2))\n' > param.clj
run compile param.clj
expect "emitter error" 'param.clj:1:14: error: defn params must be symbols
(defn add [a 2]
             ^
Error: unhandled exception: defn params must be symbols [EmitterError]
' "$err"
[ -e param.nim ] && fail "emitter error wrote a module"

run read no-such.clj
expect "file error" 'pellux: error: cannot open: no-such.clj (No such file or directory)
Error: unhandled exception: cannot open: no-such.clj [IOError]
' "$err"

# Without a terminal there is no colour, whatever NO_COLOR says.
NO_COLOR= run read unclosed.clj
case "$err" in *$'\e'*) fail "colour without a terminal" ;; esac
if command -v script >/dev/null; then
  script -qec "'$PELLUX' read unclosed.clj" /dev/null > tty.txt 2>&1
  grep -q $'\e\\[1;31merror: ' tty.txt || fail "no colour on a terminal"
  NO_COLOR=1 script -qec "'$PELLUX' read unclosed.clj" /dev/null > tty-plain.txt 2>&1
  grep -q $'\e' tty-plain.txt && fail "colour despite NO_COLOR"
fi
finish
