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

# Neither command is in the usage text.
run
case "$out" in *build*|*exec*) fail "usage text mentions build or exec" ;; esac
finish
