# The compile command writing real module files.
source "$(dirname "$0")/lib.bash"

printf '(defn square [x] (* x x))\n(println (square 4))\n' > sq.clj
run compile sq.clj
expect "generated line" "Generated: sq.nim"$'\n' "$out"
expect "status" 0 "$status"
expect "module text" "${HEADER}proc square(x: int): int =
    x *   x

when isMainModule:
  echo     square(    4)
x" "$(cat sq.nim; printf x)"
expect "module ends in line feed" "x" "$(tail -c 1 sq.nim | tr '\n' x)"
cp sq.nim first.nim
run compile sq.clj
cmp -s sq.nim first.nim || fail "a second compile differs"

mkdir -p src
printf '(def x 42)\nx\n' > src/prog.clj
run compile src/prog.clj
expect "default path in a directory" "Generated: src/prog.nim"$'\n' "$out"
expect "def module" "${HEADER}let x = 42

when isMainModule:
  echo x
x" "$(cat src/prog.nim; printf x)"
run compile src/prog.clj out.nim extra
expect "explicit output path" "Generated: out.nim"$'\n' "$out"
cmp -s out.nim src/prog.nim || fail "explicit output differs from default output"

printf '; nothing here\n' > nothing.clj
run compile nothing.clj
expect "no forms" "Error: No forms found in nothing.clj"$'\n' "$err"
expect "no forms status" 1 "$status"
[ -e nothing.nim ] && fail "no forms created an output file"

# An emitter error creates no file and leaves an existing one unchanged.
printf '(println 1)\n(def m {:a 1})\n' > map.clj
run compile map.clj
expect "map error" "Error: unhandled exception: Empty token at position 19 [ReaderError]" "$(last_line "$err")"
printf '(println 1)\n(let [x] x)\n' > bad.clj
run compile bad.clj
expect "emitter error" "Error: unhandled exception: let bindings must have even number of elements [EmitterError]" "$(last_line "$err")"
expect "emitter error status" 1 "$status"
[ -e bad.nim ] && fail "emitter error created an output file"
echo keep > keep.nim
run compile bad.clj keep.nim
expect "existing output unchanged" "keep" "$(cat keep.nim)"

# A reader error anywhere wins over an emitter error earlier in the text.
printf '(let [x] x)\n(ok) )\n' > both.clj
run compile both.clj
expect "reader error first" "Error: unhandled exception: Empty token at position 17 [ReaderError]" "$(last_line "$err")"

run compile sq.clj no/such/dir/out.nim
expect "missing directory" "Error: unhandled exception: cannot open: no/such/dir/out.nim [IOError]" "$(last_line "$err")"
expect "missing directory status" 1 "$status"
run compile sq.clj ""
expect "empty output path" "Error: unhandled exception: cannot open:  [IOError]" "$(last_line "$err")"
run compile sq.clj /dev/full
expect "short write" "Error: unhandled exception: cannot write string to file [IOError]" "$(last_line "$err")"

# Never over its own input: by default name, by another spelling, by a link.
printf '(println 1)\n' > self.nim
cp self.nim self.orig
run compile self.nim
expect "self by default" 1 "$status"
expect "self stop line" "Error: Refusing to overwrite the input file self.nim with the generated module"$'\n' "$err"
printf '(println 1)\n' > x.clj
cp x.clj x.orig
run compile ./x.clj x.clj
expect "self by other spelling" 1 "$status"
ln -s x.clj link.nim
run compile x.clj link.nim
expect "self through a link" 1 "$status"
cmp -s self.nim self.orig || fail "self.nim was changed"
cmp -s x.clj x.orig || fail "x.clj was changed"

# Deep nesting within the bound compiles.
deep=$(printf '%.0s(f ' $(seq 999))1$(printf '%.0s)' $(seq 999))
printf '(println %s)\n' "$deep" > deep.clj
run compile deep.clj
expect "deep compile" 0 "$status"
finish
