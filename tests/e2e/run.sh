# The run command with the real nim compiler: the examples, the temporary
# directory, quoting of odd paths and the failures.
source "$(dirname "$0")/lib.bash"
command -v nim >/dev/null || { echo "nim is not installed" >&2; exit 1; }
# Every other user may write to the work directory, as to /tmp, so the build
# command always skips nim's configuration files above the build directory.
chmod 1777 "$WORK"
mkdir -m 755 tmp
export TMPDIR=$WORK/tmp
unset TEMP TMP TEMPDIR

# Every example: the exact output after the "Running: " line.
for example in "$SOURCE_DIR"/examples/*.clj; do
  name=$(basename "$example" .clj)
  run run "$example"
  expect "$name: Generated line" "Generated: $WORK/tmp/${name}_generated.nim" "$(printf '%s' "$out" | head -n 1)"
  expect "$name: Compiling line" \
    "Compiling: nim c --skipParentCfg:on --nimcache:$WORK/tmp/${name}_generated_nimcache -o:$WORK/tmp/${name}_generated $WORK/tmp/${name}_generated.nim" \
    "$(printf '%s' "$out" | sed -n 2p)"
  after=$(printf '%s' "$out" | sed -n '/^Running: /,$p')
  expect "$name: Running line" "Running: $WORK/tmp/${name}_generated" "$(printf '%s' "$after" | head -n 1)"
  expect "$name: program output" "$(cat "$SOURCE_DIR/examples/$name.expected")" "$(printf '%s' "$after" | tail -n +2)"
  if [ "$name" = exit3 ]; then
    expect "exit3: status" 1 "$status"
    expect "exit3: stop line" "Execution failed" "$(last_line "$err")"
  else
    expect "$name: status" 0 "$status"
  fi
done

# The temporary directory: the first variable set wins, even when empty.
printf '(println "tmp")\n' > t.clj
mkdir other
TMPDIR= TEMP=$WORK/other run run t.clj
expect "empty TMPDIR means /tmp" "Generated: /tmp/pellux-$(id -u)/t_generated.nim" "$(printf '%s' "$out" | head -n 1)"
env -u TMPDIR TEMP=$WORK/other//. "$PELLUX" run t.clj > out.txt 2>&1
expect "TEMP when TMPDIR is unset" "Generated: $WORK/other/t_generated.nim" "$(head -n 1 out.txt)"

# A directory with a space and a quote reaches the shell as one word. (The
# file's own name must stay a valid nim module name.)
mkdir "it's odd"
printf '(println "odd")\n' > "it's odd/odd.clj"
TMPDIR="$WORK/it's odd" run run "it's odd/odd.clj"
expect "odd: status" 0 "$status"
expect "odd: quoted build" "Compiling: nim c --skipParentCfg:on --nimcache:'$WORK/it'\\''s odd/odd_generated_nimcache' -o:'$WORK/it'\\''s odd/odd_generated' '$WORK/it'\\''s odd/odd_generated.nim'" \
  "$(printf '%s' "$out" | sed -n 2p)"
expect "odd: plain running line" "Running: $WORK/it's odd/odd_generated" "$(printf '%s' "$out" | grep '^Running: ')"
expect "odd: output" "odd" "$(last_line "$out")"

# A temporary directory that normalises to nothing puts the files in the
# current directory and starts the program from there, not from PATH.
mkdir decoy here
printf '#!/bin/sh\necho decoy ran\n' > decoy/t_generated
chmod +x decoy/t_generated
(cd here && TMPDIR=. PATH="$WORK/decoy:$PATH" "$PELLUX" run ../t.clj > ../here.txt 2>&1)
expect "dot tmpdir: status" 0 "$?"
expect "dot tmpdir: running line" "Running: ./t_generated" "$(grep '^Running: ' here.txt)"
expect "dot tmpdir: real program ran" "tmp" "$(last_line "$(cat here.txt)")"
[ -f here/t_generated.nim ] || fail "dot tmpdir: module not in the current directory"

# A directory name that the shell could take for an assignment still runs.
mkdir "a=b"
(TMPDIR=a=b "$PELLUX" run t.clj > assign.txt 2>&1)
expect "assignment-like tmpdir: status" 0 "$?"
expect "assignment-like tmpdir: output" "tmp" "$(last_line "$(cat assign.txt)")"

# Failures.
TMPDIR=$WORK/no/such/dir run run t.clj
expect "missing tmpdir" "Error: unhandled exception: cannot open: $WORK/no/such/dir/t_generated.nim [IOError]" "$(last_line "$err")"
expect "missing tmpdir: nothing printed" "" "$out"
printf '(if true 1)\n' > toplevel-if.clj
run run toplevel-if.clj
expect "nim rejects: stop line" "Compilation failed" "$(last_line "$err")"
expect "nim rejects: status" 1 "$status"
printf '%s' "$out" | grep -q '^Running: ' && fail "nim rejects: the program was run"
PATH=/nonexistent run run t.clj
expect "no nim: stop line" "Compilation failed" "$(last_line "$err")"
expect "no nim: status" 1 "$status"
: > empty.clj
run run empty.clj
expect "no forms" "Error: No forms found in empty.clj"$'\n' "$err"
printf '(println {})\n' > bad.clj
run run bad.clj
expect "reader error: nothing printed" "" "$out"

# The shared directory: the module is never written through a link.
rm -f tmp/t_generated.nim
ln -s "$WORK/target.txt" tmp/t_generated.nim
run run t.clj
expect "symlinked module" "Error: unhandled exception: cannot open: $WORK/tmp/t_generated.nim [IOError]" "$(last_line "$err")"
[ -e target.txt ] && fail "the link's target was written"
rm tmp/t_generated.nim

# Nor into a file that someone else prepared at the module's path.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  printf 'planted\n' > tmp/t_generated.nim
  chown nobody tmp/t_generated.nim
  run run t.clj
  expect "foreign module file" "Error: unhandled exception: cannot open: $WORK/tmp/t_generated.nim [IOError]" "$(last_line "$err")"
  expect "foreign module file unchanged" "planted" "$(cat tmp/t_generated.nim)"
  rm tmp/t_generated.nim
fi

# Names that are not nim module names get one that is.
for pair in hello-world:hello_world 01-intro:m01_intro a.b:a_b 'it'"'"'s:it_s'; do
  file=${pair%%:*}.clj
  printf '(println "named")\n' > "$file"
  run run "$file"
  expect "$file: status" 0 "$status"
  expect "$file: module name" "Generated: $WORK/tmp/${pair#*:}_generated.nim" "$(printf '%s' "$out" | head -n 1)"
  expect "$file: output" named "$(last_line "$out")"
done

# A build that reports success without writing the program (a user's nim
# configuration with compileOnly:on, or a wrapper) must not run the one an
# earlier run left behind.
printf '(println "old program")\n' > stale.clj
run run stale.clj
expect "stale: first run" "old program" "$(last_line "$out")"
printf '(println "new program")\n' > stale.clj
mkdir -p config/nim fakebin
printf 'compileOnly:on\n' > config/nim/nim.cfg
printf '#!/bin/sh\nexit 0\n' > fakebin/nim
chmod +x fakebin/nim
for how in compileOnly wrapper; do
  if [ "$how" = compileOnly ]; then
    XDG_CONFIG_HOME=$WORK/config run run stale.clj
  else
    PATH=$WORK/fakebin:$PATH run run stale.clj
  fi
  expect "stale, $how: status" 1 "$status"
  expect "stale, $how: what is missing" \
    "Error: nim reported success but wrote no executable at $WORK/tmp/stale_generated"$'\n'"Compilation failed" \
    "$(printf '%s' "$err" | tail -n 2)"
  printf '%s' "$out" | grep -q '^Running: ' && fail "stale, $how: a program was run"
done

# The executable loses group and other write permission before it starts.
run run t.clj
perms=$(stat -c %a tmp/t_generated)
case "$perms" in *[2367]? | *[2367]) fail "executable still writable by others: $perms" ;; esac
# "#", "%" and "&" in a name are mangled like the other characters Nim has
# no place for: left alone, "#" would begin a comment that hides the rest of
# the line, and "%" and "&" would be Nim operators.
printf '(def a# 1)\n(def b%% 100)\n(def c& 5)\n(println "sum:" (+ a# b%% c&))\n' > hash.clj
run run hash.clj
expect "names with # %% &: status" 0 "$status"
expect "names with # %% &: program output" "sum:106" "$(last_line "$out")"
finish
