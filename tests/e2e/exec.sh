# The semantic translation's commands through a real shell with the real
# nim: build writes a module and its runtime that nim builds as they are;
# exec prints only what the program prints and ends 0 or 1.
source "$(dirname "$0")/lib.bash"
command -v nim >/dev/null || { echo "nim is not installed" >&2; exit 1; }
mkdir tmp
export TMPDIR=$WORK/tmp
unset TEMP TMP TEMPDIR

# exec: standard output is the program's output, byte for byte.
printf '(defn greet [name] (str "Hello, " name "!"))\n(println (greet "World"))\n(print "no newline" 1.5 (/ 6 4))\n' > hello-world.clj
run exec hello-world.clj
expect "exec: status" 0 "$status"
expect "exec: output" $'Hello, World!\nno newline 1.5 3/2' "$out"
expect "exec: nothing on stderr" "" "$err"
"$PELLUX" exec hello-world.clj > captured.txt 2>/dev/null
expect "exec: output captured by a redirection" $'Hello, World!\nno newline 1.5 3/2' "$(cat captured.txt)"

# Closures, redefinition and mutual recursion through declare.
cat > program.clj <<'CLJ'
(defn adder [n] (fn [x] (+ x n)))
(def add2 (adder 2))
(defn twice [f x] (f (f x)))
(println (twice add2 10) (twice inc 1))
(defn v [] 1)
(defn show [] (v))
(defn v [] 2)
(println (show))
(declare odd?)
(defn even? [n] (if (zero? n) true (odd? (dec n))))
(defn odd? [n] (if (zero? n) false (even? (dec n))))
(println (even? 10) (odd? 7))
(println (let [x 1] (let [x (inc x)] x)) [nil "s" 1.5] (str [1 "a"]))
CLJ
run exec program.clj
expect "program: status" 0 "$status"
expect "program: output" $'14 3\n2\ntrue true\n2 [nil s 1.5] [1 "a"]\n' "$out"

# A run-time error: the output so far, a located message, status 1.
printf '(println "before")\n(defn f [x] (/ x 0))\n(println (f 1))\n(println "after")\n' > divide.clj
run exec divide.clj
expect "divide: status" 1 "$status"
expect "divide: output up to the error" $'before\n' "$out"
expect "divide: located message" "divide.clj:2:13: error: Divide by zero" "$(printf '%s' "$err" | head -n 1)"
expect "divide: last line" "Error: unhandled exception: Divide by zero [ArithmeticException]" "$(last_line "$err")"

# A translation error: the error report, nothing built, nothing printed.
printf '(println 1)\n(println (nope 2))\n' > unresolved.clj
run exec unresolved.clj
expect "unresolved: status" 1 "$status"
expect "unresolved: no output" "" "$out"
expect "unresolved: message" "unresolved.clj:2:11: error: Unable to resolve symbol: nope" "$(printf '%s' "$err" | head -n 1)"
expect "unresolved: last line" "Error: unhandled exception: Unable to resolve symbol: nope [EmitterError]" "$(last_line "$err")"

# The reader's errors, in Clojure's words, win over the emitter's; the stop
# for a file without forms is as for compile.
printf '(println 1)\n(println (nope 2)\n' > unterminated.clj
run exec unterminated.clj
expect "unterminated: reader error wins" "Error: unhandled exception: EOF while reading, starting at line 2 [ReaderError]" "$(last_line "$err")"
expect "unterminated: located at the opener" "unterminated.clj:2:1: error: EOF while reading, starting at line 2" "$(head -n 1 <<<"$err")"
printf '; nothing\n' > empty.clj
run exec empty.clj
expect "empty: stop" $'Error: No forms found in empty.clj\n' "$err"
expect "empty: status" 1 "$status"
run exec
expect "exec without input" $'Error: Missing input file\n' "$err"

# build: the module and the runtime beside it, which nim builds as they are.
mkdir out
run build program.clj out/prog.nim
expect "build: status" 0 "$status"
expect "build: generated line" $'Generated: out/prog.nim\n' "$out"
[ -f out/pellux_runtime.nim ] || fail "build: no runtime beside the module"
run build program.clj out/prog2.nim
cmp -s out/prog.nim out/prog2.nim || fail "build: the same program gave different modules"
(cd out && nim c --mm:orc -d:release --hints:off --nimcache:"$WORK/prog_nimcache" -o:prog prog.nim > ../nim.txt 2>&1) || fail "build: nim failed: $(cat nim.txt)"
expect "build: built program's output" $'14 3\n2\ntrue true\n2 [nil s 1.5] [1 "a"]' "$(out/prog)"

# A program's arguments are the words after exec's file, or the built
# program's own; System/out is standard output whatever *out* is bound to.
cat > args.clj <<'EOF'
(prn *command-line-args*)
(.println System/out (str "first: " (first *command-line-args*)))
(binding [*out* *err*] (.println System/out "still stdout") (.println System/err [1 nil]))
(.print System/out "end")
(.println System/out)
EOF
run exec args.clj one "two words"
expect "exec args: output" $'("one" "two words")\nfirst: one\nstill stdout\nend\n' "$out"
expect "exec args: System/err" $'[1 nil]\n' "$err"
run exec --rebuild args.clj --rebuild
expect "exec --rebuild, then an argument of the program's" $'("--rebuild")\nfirst: --rebuild\nstill stdout\nend\n' "$out"
run exec args.clj
expect "exec without arguments" $'nil\nfirst: \nstill stdout\nend\n' "$out"
run build args.clj out/args.nim
(cd out && nim c --mm:orc -d:release --hints:off --nimcache:"$WORK/prog_nimcache" -o:args args.nim > ../nim.txt 2>&1) || fail "build: nim failed: $(cat nim.txt)"
expect "build: the built program's arguments" $'("x")\nfirst: x\nstill stdout\nend' "$(out/args x 2>/dev/null)"

# build's default output path, and its refusal to overwrite the input.
run build divide.clj
expect "build default path" $'Generated: divide.nim\n' "$out"
[ -f divide.nim ] && [ -f pellux_runtime.nim ] || fail "build default path: files missing"
cp divide.clj self.nim
run build self.nim
expect "build refuses its input: status" 1 "$status"
expect "build refuses its input" $'Error: Refusing to overwrite the input file self.nim with the generated module\n' "$err"
cmp -s divide.clj self.nim || fail "build changed its input"

run build divide.clj out/pellux_runtime.nim
expect "build refuses the runtime's name" $'Error: Refusing to write the module over the runtime module out/pellux_runtime.nim\n' "$err"
expect "build refuses the runtime's name: status" 1 "$status"

# build never writes the runtime over its input, over the module, or over a
# file of the user's own that is not a copy of the runtime.
mkdir beside beside/sub
cd beside
printf '(println "my program")\n' > pellux_runtime.nim
run build pellux_runtime.nim prog.nim
expect "runtime over the input: stop" $'Error: Refusing to overwrite the input file pellux_runtime.nim with the runtime module\n' "$err"
[ "$(cat pellux_runtime.nim)" = '(println "my program")' ] || fail "runtime over the input: it was overwritten"
[ -e prog.nim ] && fail "runtime over the input: the module was written"
printf '(println "y")\n' > y.clj
ln -s ../y.clj sub/pellux_runtime.nim
run build y.clj sub/y.nim
expect "runtime over the input through a link: stop" \
  $'Error: Refusing to overwrite the input file y.clj with the runtime module\n' "$err"
[ "$(cat y.clj)" = '(println "y")' ] || fail "runtime over the input through a link: it was overwritten"
rm sub/pellux_runtime.nim
ln -s sub/pellux_runtime.nim link.nim
run build y.clj link.nim
expect "module over the runtime through a link: stop" \
  $'Error: Refusing to write the module over the runtime module link.nim\n' "$err"
[ -e sub/pellux_runtime.nim ] && fail "module over the runtime through a link: a file was written"
printf 'my own notes\n' > sub/pellux_runtime.nim
run build y.clj sub/y.nim
expect "a file that is not the runtime: status" 1 "$status"
expect "a file that is not the runtime: report" "Error: unhandled exception: cannot open: sub/pellux_runtime.nim [IOError]" \
  "$(last_line "$err")"
[ "$(cat sub/pellux_runtime.nim)" = 'my own notes' ] || fail "a file that is not the runtime: it was overwritten"
[ -e sub/y.nim ] && fail "a file that is not the runtime: the module was written"
rm sub/pellux_runtime.nim
run build y.clj sub/y.nim
run build y.clj sub/y.nim
expect "a copy of the runtime is replaced" 0 "$status"
mkdir -m 700 own
cp pellux_runtime.nim own/
# exec writes its modules into exec-cache/, so only an input there could be
# written over.
(cd own && TMPDIR=. "$PELLUX" exec pellux_runtime.nim > ../own.out 2> ../own.err)
expect "exec: an input named as the runtime runs" "my program" "$(cat own.out)"
[ "$(cat own/pellux_runtime.nim)" = '(println "my program")' ] || fail "exec: an input named as the runtime: it was overwritten"
cp own/pellux_runtime.nim own/exec-cache/pellux_runtime.nim
(cd own && TMPDIR=. "$PELLUX" exec exec-cache/pellux_runtime.nim > /dev/null 2> ../own.err)
expect "exec: the runtime over the input" \
  "Error: Refusing to overwrite the input file exec-cache/pellux_runtime.nim with a module of exec's" "$(cat own.err)"
[ "$(cat own/exec-cache/pellux_runtime.nim)" = '(println "my program")' ] ||
  fail "exec: the runtime over the input: it was overwritten"
cd "$WORK"

# exec never reads nim's configuration around the module, not even in a
# build directory of the user's own.
mkdir -m 700 configured
printf 'writeFile("%s/configuration-ran", "")\n' "$WORK" > configured/config.nims
(cd configured && TMPDIR=. "$PELLUX" exec ../hello-world.clj > ../configured.out 2>&1)
expect "exec beside a config.nims" $'Hello, World!\nno newline 1.5 3/2' "$(cat configured.out)"
[ -e configuration-ran ] && fail "exec beside a config.nims: nim read it"

# A lock file that is not one is named as what it is.
mkdir -m 700 locked locked/exec-cache
mkfifo locked/exec-cache/pellux_program.lock
TMPDIR=$WORK/locked run exec hello-world.clj
expect "FIFO at the lock's name" \
  "Error: unhandled exception: cannot open: $WORK/locked/exec-cache/pellux_program.lock [IOError]" \
  "$(last_line "$err")"

# ---- Names and positions ------------------------------------------------------------

# A line feed or carriage return in a file name does not end the module's
# comment and begin code; control bytes in names reach no terminal raw.
injected=$'p\nimport osproc\ndiscard execCmd("echo INJECTED >&2")\n#.clj'
printf '(println "harmless")\n' > "$injected"
run exec "$injected"
expect "line feeds in the file name: output" $'harmless\n' "$out"
expect "line feeds in the file name: nothing else ran" "" "$err"
run build "$injected" injected.nim
expect "line feeds in the file name: the comment" \
  '# Generated by pellux build from p\x0aimport osproc\x0adiscard execCmd("echo INJECTED >&2")\x0a#.clj' \
  "$(head -n 1 injected.nim)"
printf '(println "harmless")\n' > $'q\rquit(42)\r#.clj'
run build $'q\rquit(42)\r#.clj' cr.nim
expect "carriage returns in the file name: the comment" '# Generated by pellux build from q\x0dquit(42)\x0d#.clj' \
  "$(head -n 1 cr.nim)"
printf '(println "red"\n' > $'e\e[31mred.clj'
run read $'e\e[31mred.clj'
expect "ESC in the file name: located message" 'e\x1b[31mred.clj:1:1: error: Unterminated list' \
  "$(printf '%s' "$err" | head -n 1)"
run $'bad\e[2J'
expect "ESC in a command" 'Unknown command: bad\x1b[2J' "${err%$'\n'}"
run read $'gone\e]0;title\a.clj'
expect "ESC and BEL in a missing file's name" \
  $'pellux: error: cannot open: gone\\x1b]0;title\\x07.clj (No such file or directory)\nError: unhandled exception: cannot open: gone\\x1b]0;title\\x07.clj [IOError]\n' "$err"
mkdir -m 700 $'tmp\e[1m'
TMPDIR=$WORK/$'tmp\e[1m' run build hello-world.clj $'tmp\e[1m/out.nim'
expect "ESC in the output path" "Generated: tmp\\x1b[1m/out.nim" "${out%$'\n'}"

# ---- Large constants --------------------------------------------------------------------

# Built by the runtime from one string, so that nim and the C compiler take
# seconds, not minutes (as the arguments of one call, 10,000 items took
# nearly five); the values are those of the literal. A first program of the
# same name fills nim's cache with the runtime, whose own build is not what
# is timed.
printf '(println 1)\n' > constants.clj
"$PELLUX" exec constants.clj > /dev/null

# Positions past line 32767 and past column 65535 (a program of the same
# name, whose runtime is built already).
mkdir tall
{
  printf '(defn f [a] a)\n'
  for ((i = 0; i < 40000; i++)); do printf '\n'; done
  printf '(println (+ 1 2))\n%70000s(println (/ (f 1) (f 0)))\n' ''
} > tall/constants.clj
run exec tall/constants.clj
expect "past line 32767: output" $'3\n' "$out"
expect "past column 65535: located message" "tall/constants.clj:40003:70010: error: Divide by zero" \
  "$(printf '%s' "$err" | head -n 1)"

{
  printf '(def v ['
  for ((i = 0; i < 1000; i++)); do printf '1 -2 3.5 "s\\n\\"q" :kw nil true false -9223372036854775808 -0.0 '; done
  printf '])\n(def q (quote ('
  for ((i = 0; i < 100; i++)); do printf 'a%d (b [c]) ' "$i"; done
  printf ')))\n(defn table [] [[1 2] [3 4] [5 6] [7 8] [9 10] [11 12] [13 14] [15 16] [17 18] [19 20] [21 22] [23 24] [25 26] [27 28] [29 30] [31 32] [33 34] [35 36] [37 38] [39 40] [41 42] [43 44]])\n'
  printf '(println (count v) (nth v 0) (nth v 1) (nth v 2) (nth v 4) (nth v 5) (nth v 6) (nth v 7) (nth v 8) (nth v 9) (nth v 9999))\n'
  printf '(println (str [(nth v 3)]) (count q) (first q) (nth q 1) (nth q 199) (count (table)) (nth (table) 21) (conj (table) 0))\n'
} > constants.clj
capture timeout 100 "$PELLUX" exec constants.clj
expect "large constants: status" 0 "$status"
expect "large constants: output" \
  $'10000 1 -2 3.5 :kw nil true false -9223372036854775808 -0.0 -0.0\n["s\\n\\"q"] 200 a0 (b [c]) (b [c]) 22 [43 44] [[1 2] [3 4] [5 6] [7 8] [9 10] [11 12] [13 14] [15 16] [17 18] [19 20] [21 22] [23 24] [25 26] [27 28] [29 30] [31 32] [33 34] [35 36] [37 38] [39 40] [41 42] [43 44] 0]\n' \
  "$out"
run build constants.clj constants.nim
grep -q 'rtLiteral("v10000:i1;' constants.nim || fail "large constants: not built from a description"

# Neither command is in the usage text.
run
case "$out" in *build*|*exec*) fail "usage text mentions build or exec" ;; esac
finish
