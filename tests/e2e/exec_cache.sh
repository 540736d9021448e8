# What exec keeps between runs, through the real binary and the real nim: an
# unchanged program starts without nim; a changed program, a changed runtime
# or a kept executable that fails a check is built anew and never run; the
# runtime is compiled once for all programs; concurrent execs agree with
# execs alone; the kept executables stay under their limit; --rebuild; and
# the progress line of the first build on a terminal.
source "$(dirname "$0")/lib.bash"
command -v nim >/dev/null || { echo "nim is not installed" >&2; exit 1; }
unset TEMP TMP TEMPDIR PELLUX_EXEC_CACHE_MB
VARIANT=$(dirname "$PELLUX")/pellux_variant_runtime
[ -x "$VARIANT" ] || { echo "missing $VARIANT (the pellux_variant_runtime target)" >&2; exit 1; }

# nim as found on PATH, behind a wrapper that counts its calls, and a nim
# that fails: on PATH first, it shows that nothing called nim.
real_nim=$(command -v nim)
mkdir logged-bin failing-bin
printf '#!/bin/sh\necho "$*" >> %q/nim.log\nexec %q "$@"\n' "$WORK" "$real_nim" > logged-bin/nim
printf '#!/bin/sh\necho called >> %q/failing-nim.log\nexit 1\n' "$WORK" > failing-bin/nim
chmod +x logged-bin/nim failing-bin/nim
LOGGED_PATH=$WORK/logged-bin:$PATH
FAILING_PATH=$WORK/failing-bin:$PATH
: > nim.log

nim_calls() { wc -l < "$WORK/nim.log" | tr -d ' '; }

# in_dir TMP ARGS...: pellux ARGS with TMPDIR=$WORK/TMP and the counting nim.
in_dir() {
  local dir=$1
  shift
  mkdir -p -m 700 "$WORK/$dir"
  capture env TMPDIR="$WORK/$dir" PATH="$LOGGED_PATH" "$PELLUX" "$@"
}

printf '(println "Hello, World!")\n' > hello.clj
printf '(defn sq [x] (* x x))\n(println (sq 12) (str "a" 1) (count [1 2 3]))\n' > other.clj

# The first exec builds; the same exec again runs what it kept, even with a
# nim that fails first on PATH.
in_dir t1 exec hello.clj
expect "first: output" $'Hello, World!\n' "$out"
expect "first: status" 0 "$status"
expect "first: nim called once" 1 "$(nim_calls)"
capture env TMPDIR="$WORK/t1" PATH="$FAILING_PATH" "$PELLUX" exec hello.clj
expect "unchanged: output" $'Hello, World!\n' "$out"
expect "unchanged: nothing on stderr" "" "$err"
expect "unchanged: status" 0 "$status"
[ -e failing-nim.log ] && fail "unchanged: nim was called"
cache=$WORK/t1/exec-cache
for dir in "$cache" "$cache/programs" "$cache/pellux_program_nimcache"; do
  expect "mode of ${dir#"$WORK/"}" 700 "$(stat -c %a "$dir")"
done
kept=$(ls "$cache/programs" | grep -v '\.sum$')
expect "one kept executable" 1 "$(printf '%s\n' "$kept" | wc -l | tr -d ' ')"
expect "kept executable: mode" 700 "$(stat -c %a "$cache/programs/$kept")"
expect "kept digest: mode" 600 "$(stat -c %a "$cache/programs/$kept.sum")"
expect "kept digest: the executable's" "$(sha256sum < "$cache/programs/$kept" | cut -d' ' -f1)" \
  "$(cat "$cache/programs/$kept.sum")"

# Another program: only its own module is compiled; the objects of the
# runtime and of nim's library stay as the first build left them.
objects_before=$(cd "$cache/pellux_program_nimcache" && ls -l --time-style=+%s.%N ./*.o | grep -v pellux_program)
in_dir t1 exec other.clj
expect "other: output" $'144 a1 3\n' "$out"
expect "other: nim called" 2 "$(nim_calls)"
objects_after=$(cd "$cache/pellux_program_nimcache" && ls -l --time-style=+%s.%N ./*.o | grep -v pellux_program)
expect "other: runtime and library objects untouched" "$objects_before" "$objects_after"

# An edited program is built anew, and what runs is the new text.
printf '(println "Hello, again!")\n' > hello.clj
in_dir t1 exec hello.clj
expect "edited: output" $'Hello, again!\n' "$out"
expect "edited: nim called" 3 "$(nim_calls)"
printf '(println "Hello, World!")\n' > hello.clj
in_dir t1 exec hello.clj
expect "edited back: the first build's executable" $'Hello, World!\n' "$out"
expect "edited back: nim not called" 3 "$(nim_calls)"

# A changed runtime (the variant writes a line to stderr first) is built
# anew; pellux's own executable is still there afterwards.
capture env TMPDIR="$WORK/t1" PATH="$LOGGED_PATH" "$VARIANT" exec hello.clj
expect "variant runtime: output" $'Hello, World!\n' "$out"
expect "variant runtime: its runtime ran" $'variant runtime\n' "$err"
expect "variant runtime: nim called" 4 "$(nim_calls)"
in_dir t1 exec hello.clj
expect "runtime back: output" $'Hello, World!\n' "$out"
expect "runtime back: not the variant's executable" "" "$err"
expect "runtime back: nim not called" 4 "$(nim_calls)"

# --rebuild builds, and compiles nim's cache anew too.
in_dir t1 exec --rebuild hello.clj
expect "rebuild: output" $'Hello, World!\n' "$out"
expect "rebuild: nim called" 5 "$(nim_calls)"
case $(tail -n 1 nim.log) in *--forceBuild:on*) ;; *) fail "rebuild: nim was not told to build everything" ;; esac
in_dir t1 exec --rebuild
expect "rebuild without input" $'Error: Missing input file\n' "$err"
expect "rebuild without input: status" 1 "$status"

# Kept executables that fail a check. What is planted is a script that
# leaves a mark; with the right owner, modes and digest it runs, which shows
# that each check below is what keeps it from running.
mkdir -p -m 700 t2
in_dir t2 exec hello.clj
entry=$WORK/t2/exec-cache/programs/$(ls t2/exec-cache/programs | grep -v '\.sum$')
plant() {  # plant [MODE]: the script as the kept executable, with its digest
  rm -f "$entry" "$entry.sum"
  printf '#!/bin/sh\necho planted\n' > "$entry"
  chmod "${1:-700}" "$entry"
  sha256sum < "$entry" | cut -d' ' -f1 > "$entry.sum"
  chmod 600 "$entry.sum"
}
plant
capture env TMPDIR="$WORK/t2" PATH="$FAILING_PATH" "$PELLUX" exec hello.clj
expect "planted with every check passing: it runs" $'planted\n' "$out"
tampered() {  # tampered NAME: an exec now builds anew and prints the program's output
  local calls
  calls=$(nim_calls)
  in_dir t2 exec hello.clj
  expect "$1: the program's output" $'Hello, World!\n' "$out"
  expect "$1: status" 0 "$status"
  expect "$1: nim called" $((calls + 1)) "$(nim_calls)"
}
plant 755
tampered "executable of mode 755"
plant 500
tampered "executable of mode 500"
plant
chmod 644 "$entry.sum"
tampered "digest of mode 644"
plant
echo 'echo more' >> "$entry"
tampered "different content"
plant
echo 0000 > "$entry.sum" && chmod 600 "$entry.sum"
tampered "a wrong digest"
plant
rm "$entry.sum"
tampered "no digest"
plant
ln "$entry" "$WORK/second-link"
tampered "executable with a second link"
plant
mv "$entry" "$WORK/planted-elsewhere"
ln -s "$WORK/planted-elsewhere" "$entry"
tampered "executable that is a symbolic link"
if [ "$(id -u)" -eq 0 ]; then
  plant
  chown 4242 "$entry"
  tampered "executable of another owner"
  plant
  chown 4242 "$entry.sum"
  tampered "digest of another owner"
fi
# A cache directory that is not a directory of the user's own is refused,
# and nothing is written through it.
mkdir -p -m 700 t3 elsewhere
ln -s "$WORK/elsewhere" t3/exec-cache
in_dir t3 exec hello.clj
expect "exec-cache a link: refused" \
  "Error: unhandled exception: cannot open: $WORK/t3/exec-cache [IOError]" "$(last_line "$err")"
expect "exec-cache a link: nothing written through it" "" "$(ls elsewhere)"

# Concurrent execs: the same new program several times and different ones,
# all at once, each with the output it has alone (t4); the same program is
# built once.
mkdir programs
for i in 1 2 3 4; do
  printf '(defn f [n] (if (< n 2) n (+ (f (- n 1)) (f (- n 2)))))\n(println "program %s" (f %s))\n' "$i" \
    "$((10 + i))" > "programs/p$i.clj"
done
printf '(println "shared" (* 6 7))\n' > programs/shared.clj
mkdir -p -m 700 t4 t5
for p in p1 p2 p3 p4 shared; do
  (cd programs && env TMPDIR="$WORK/t4" PATH="$LOGGED_PATH" "$PELLUX" exec "$p.clj" > "$WORK/$p.alone" 2>&1)
done
: > nim.log
pids=()
for p in p1 p2 shared p3 shared shared p4 shared; do
  (cd programs && env TMPDIR="$WORK/t5" PATH="$LOGGED_PATH" "$PELLUX" exec "$p.clj" > "$WORK/$p.$BASHPID.together" 2>&1) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "concurrent exec $pid failed"; done
for result in *.together; do
  expect "concurrent $result" "$(cat "${result%%.*}.alone")" "$(cat "$result")"
done
expect "concurrent: one build per program" 5 "$(nim_calls)"

# The limit, set to two and a half kept executables of these programs
# (nearly the same size): the one unused longest goes first, and the one
# just built stays.
mkdir -p -m 700 t6
in_t6() {  # in_t6 PATH PROGRAM: exec of programs/PROGRAM.clj in t6 under the limit
  (cd programs && env TMPDIR="$WORK/t6" PELLUX_EXEC_CACHE_MB="${limit:-}" PATH="$1" "$PELLUX" exec "$2.clj" \
    >/dev/null 2>&1)
}
in_t6 "$LOGGED_PATH" p1 || fail "limit: p1 failed"
entry_bytes=$(cat t6/exec-cache/programs/* | wc -c)
limit=$(awk -v b="$entry_bytes" 'BEGIN { printf "%.6f", b * 2.5 / 1e6 }')
in_t6 "$LOGGED_PATH" p2 || fail "limit: p2 failed"
in_t6 "$FAILING_PATH" p1 || fail "limit: p1 was not kept beside p2"
in_t6 "$LOGGED_PATH" p3 || fail "limit: p3 failed"
kept_bytes=$(cat t6/exec-cache/programs/* | wc -c)
awk -v k="$kept_bytes" -v l="$limit" 'BEGIN { exit !(k <= l * 1e6) }' || fail "limit: $kept_bytes bytes kept, over $limit MB"
for p in p3 p1; do
  in_t6 "$FAILING_PATH" "$p" || fail "limit: $p, among the latest used, was removed"
done
in_t6 "$FAILING_PATH" p2 && fail "limit: p2, unused longest, was kept"

# The progress line: on a terminal, while the runtime is built (more than a
# second), and never when standard error is not a terminal.
mkdir -p -m 700 t7 t8
if command -v script >/dev/null; then
  env TMPDIR="$WORK/t7" PATH="$LOGGED_PATH" script -qec "$PELLUX exec hello.clj" /dev/null > terminal.txt
  case $(cat terminal.txt) in
    *"Building the runtime (once)…"*"Hello, World!"*) ;;
    *) fail "progress line: not shown on a terminal"; cat -A terminal.txt >&2 ;;
  esac
  env TMPDIR="$WORK/t7" PATH="$LOGGED_PATH" script -qec "$PELLUX exec other.clj" /dev/null > terminal.txt
  case $(cat terminal.txt) in
    *Building*) fail "progress line: shown with the runtime already built" ;;
  esac
fi
in_dir t8 exec hello.clj
expect "no terminal: no progress line" "" "$err"

# The runtime compiled with pellux: a user's first exec plants it into the
# nim cache and links it, when nobody but root or the user can have changed
# it. A copy of the binary beside a seed whose object carries a mark shows
# whether the object exec linked came from it: nim would compile its own
# over one it did not take.
SEED=$(dirname "$PELLUX")/runtime-seed
if [ -d "$SEED" ]; then
  mkdir -p seeded/bin
  cp "$PELLUX" seeded/bin/pellux
  cp -r "$SEED" seeded/bin/runtime-seed
  printf 'PELLUX-MARK' >> seeded/bin/runtime-seed/@mpellux_runtime.nim.c.o
  # seeded_exec NAME: exec hello.clj in a fresh TMPDIR with the copied binary.
  seeded_exec() {
    mkdir -m 700 "$WORK/$1"
    capture env TMPDIR="$WORK/$1" "$WORK/seeded/bin/pellux" exec hello.clj
    expect "seed, $1: output" $'Hello, World!\n' "$out"
  }
  planted() { tail -c 11 "$WORK/$1/exec-cache/pellux_program_nimcache/@mpellux_runtime.nim.c.o" | tr -d '\0'; }
  seeded_exec s1
  expect "seed: planted and linked" PELLUX-MARK "$(planted s1)"
  chmod o+w seeded/bin/runtime-seed/@mpellux_runtime.nim.c.o
  seeded_exec s2
  [ "$(planted s2)" = PELLUX-MARK ] && fail "seed: a file others may write was planted"
  chmod o-w seeded/bin/runtime-seed/@mpellux_runtime.nim.c.o
  chmod o+w seeded/bin/runtime-seed
  seeded_exec s3
  [ "$(planted s3)" = PELLUX-MARK ] && fail "seed: a directory others may write to was planted"
  chmod o-w seeded/bin/runtime-seed
  if id nobody >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
    chown nobody seeded/bin/runtime-seed/@mpellux_runtime.nim.c
    seeded_exec s4
    [ "$(planted s4)" = PELLUX-MARK ] && fail "seed: another user's file was planted"
  fi
fi
finish
