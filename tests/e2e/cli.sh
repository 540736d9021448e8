# The command line and the read command, through the real binary.
source "$(dirname "$0")/lib.bash"

run
expect "usage text" "$USAGE" "$out"
expect "usage stderr" "" "$err"
expect "usage status" 0 "$status"

for command in COMPILE Read --help -h "" "read "; do
  run "$command" x.clj
  expect "unknown command '$command'" "Unknown command: $command"$'\n' "$err"
  expect "unknown command status" 1 "$status"
  expect "unknown command stdout" "" "$out"
done

for command in compile run read; do
  run "$command"
  expect "$command without input" "Error: Missing input file"$'\n' "$err"
  expect "$command without input status" 1 "$status"
done

printf '(def x 1)\n"s" ; comment\n[1 2.5 :k]\n' > three.clj
run read three.clj ignored extra args
expect "read three forms" '(def x 1)
"s"
[1 2.5 :k]
' "$out"
expect "read status" 0 "$status"
expect "read stderr" "" "$err"

: > empty.clj
printf '  ; only comments\n\n' > comments.clj
for f in empty.clj comments.clj; do
  run read "$f"
  expect "read $f prints nothing" "" "$out$err"
  expect "read $f status" 0 "$status"
done

# A malformed second form: nothing at all on stdout, the report on stderr.
printf '(ok)\n(bad]\n' > bad.clj
run read bad.clj
expect "parse error prints no form" "" "$out"
expect "parse error last line" "Error: unhandled exception: Empty token at position 9 [ReaderError]" "$(last_line "$err")"
expect "parse error status" 1 "$status"

run read missing.clj
expect "missing file" "Error: unhandled exception: cannot open: missing.clj [IOError]" "$(last_line "$err")"
expect "missing file status" 1 "$status"
mkdir adir
run read adir
expect "directory" "Error: unhandled exception: cannot open: adir [IOError]" "$(last_line "$err")"
run read ""
expect "empty path" "Error: unhandled exception: cannot open:  [IOError]" "$(last_line "$err")"

# Opening works but reading fails.
run read /proc/self/mem
expect "read error after opening" 'Error: unhandled exception: errno: 5 `Input/output error` [IOError]
' "$err"

printf '9223372036854775808' > big.clj
run read big.clj
expect "integer range" "Error: unhandled exception: Parsed integer outside of valid range [ValueError]" "$(last_line "$err")"

# Odd bytes: a BOM, NUL, CR-only line ends, binary garbage.
printf '\xef\xbb\xbf(a)' > bom.clj
run read bom.clj
expect "bom" "Error: unhandled exception: Empty token at position 0 [ReaderError]" "$(last_line "$err")"
printf '(a \0 b)' > nul.clj
run read nul.clj
expect "nul byte" "Error: unhandled exception: Empty token at position 3 [ReaderError]" "$(last_line "$err")"
printf '(a)\r; c\r(b)\r' > cr.clj
run read cr.clj
expect "cr-only lines" "(a)"$'\n' "$out"
head -c 100000 /dev/urandom > garbage.clj 2>/dev/null
run read garbage.clj
[ "$status" -le 1 ] || fail "garbage input ended with status $status"

# Deep nesting: up to the bound it reads; beyond it an orderly error, fast.
deep=$(printf '%.0s(' $(seq 1000))x$(printf '%.0s)' $(seq 1000))
printf '%s' "$deep" > deep.clj
run read deep.clj
expect "1000 levels read" "$deep"$'\n' "$out"
head -c 1000000 /dev/zero | tr '\0' '(' > million.clj
run read million.clj
expect "million parens" "Error: unhandled exception: Nesting too deep: more than 1000 levels at position 1000 [ReaderError]" "$(last_line "$err")"
expect "million parens status" 1 "$status"

# A consumer that closes the pipe early changes neither the work nor the status.
for i in $(seq 20000); do echo "(form $i)"; done > many.clj
"$PELLUX" read many.clj | head -n 1 > first.txt
expect "closed pipe status" 0 "${PIPESTATUS[0]}"
expect "closed pipe first line" "(form 1)" "$(cat first.txt)"
"$PELLUX" read three.clj > /dev/full
expect "full stdout status" 0 "$?"
"$PELLUX" read three.clj >&-
expect "closed stdout status" 0 "$?"
"$PELLUX" read missing.clj 2>&-
expect "closed stderr status" 1 "$?"

# A large file reads completely: 100 MB of 33-byte lines.
yes '(defn f [x] (+ x 1.5 "s\n")) ; c' | head -c 99999999 > large.clj
"$PELLUX" read large.clj > large.out
expect "100 MB status" 0 "$?"
# Each printed form holds a raw line feed from its string, so two lines a form.
expect "100 MB line count" 6060606 "$(wc -l < large.out)"
finish
