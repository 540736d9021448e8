# Limits of the process: a small stack, an endless input, too little memory,
# a file-size limit and a full disk. Each ends in an error report and status
# 1, never a crash, and compile and build never lose the output they
# replace. The programs exec builds meet the same limits.
source "$(dirname "$0")/lib.bash"

# Address-space limits (ulimit -v) do not work under the sanitizers, which
# reserve terabytes for their own bookkeeping.
sanitized=${PELLUX_SANITIZED:-}

# nested DEPTH: one list nested DEPTH deep.
nested() {
  local open close
  printf -v open '%*s' "$1" ''
  close=${open// /)}
  open=${open// /(}
  printf '%s%s\n' "$open" "$close"
}

nested 1000 > deepest.clj
nested 1001 > toodeep.clj
printf '(f %s)\n' "$(printf -v q '%*s' 999 ''; printf '%s' "${q// /\'}")x" > quotes.clj
tooDeep="Error: unhandled exception: Nesting too deep: more than 1000 levels at position 1000 [ReaderError]"

# ---- The stack -----------------------------------------------------------------

for kib in 8192 256 64; do
  (ulimit -s "$kib" && exec "$PELLUX" read deepest.clj) > deep.out 2> deep.err
  status=$?
  expect "stack $kib KiB, 1000 levels: status" 0 "$status"
  cmp -s deepest.clj deep.out || fail "stack $kib KiB, 1000 levels: the form printed differs"
  (ulimit -s "$kib" && exec "$PELLUX" read quotes.clj) > /dev/null 2> deep.err
  expect "stack $kib KiB, 1000 quotes: status" 0 "$?"
  for command in read compile; do
    (ulimit -s "$kib" && exec "$PELLUX" "$command" toodeep.clj out.nim) > deep.out 2> deep.err
    status=$?
    expect "stack $kib KiB, $command 1001 levels: status" 1 "$status"
    expect "stack $kib KiB, $command 1001 levels: report" "$tooDeep" "$(last_line "$(cat deep.err)")"
  done
  (ulimit -s "$kib" && exec "$PELLUX" compile deepest.clj out.nim) > /dev/null 2> deep.err
  expect "stack $kib KiB, compile 1000 levels: the emitter's error" \
    "Error: unhandled exception: List head must be a symbol, got ckList [EmitterError]" "$(last_line "$(cat deep.err)")"
done
[ -e out.nim ] && fail "a failed compile wrote its output"

# ---- Endless input and too little memory ---------------------------------------------

if [ -z "$sanitized" ]; then
  # The input stops at the 4 GiB the reader takes, well inside 8 GB of
  # address space.
  (ulimit -v 8000000 && exec "$PELLUX" read /dev/zero) > /dev/null 2> zero.err
  expect "read /dev/zero: status" 1 "$?"
  expect "read /dev/zero: report" \
    "Error: unhandled exception: Source text larger than 4 GiB is not supported [ReaderError]" "$(last_line "$(cat zero.err)")"

  # Forty million bytes of forms need far more than 400 MB as values.
  yes 1 | head -c 40000000 > many.clj
  (ulimit -v 400000 && exec "$PELLUX" read many.clj) > /dev/null 2> memory.err
  expect "out of memory: status" 1 "$?"
  expect "out of memory: report" "Error: unhandled exception: out of memory [OutOfMemDefect]" \
    "$(last_line "$(cat memory.err)")"
  rm -f many.clj
fi

# A file that is larger than the reader takes is refused by its size, before
# a byte of it is read (reading 4 GiB would take far more than this memory).
if [ -z "$sanitized" ] && truncate -s 5G huge.clj 2>/dev/null; then
  (ulimit -v 1000000 && exec timeout 20 "$PELLUX" read huge.clj) > /dev/null 2> huge.err
  expect "5 GiB file: status" 1 "$?"
  expect "5 GiB file: report" \
    "Error: unhandled exception: Source text larger than 4 GiB is not supported [ReaderError]" "$(last_line "$(cat huge.err)")"
  rm -f huge.clj
fi

# ---- Programs at the limits ---------------------------------------------------------

if command -v nim > /dev/null; then
  mkdir -m 700 tmp
  # Endless recursion under any stack limit ends as Clojure's does: the
  # program bounds an unlimited stack itself (here within 4 GB, which an
  # unbounded one would pass).
  # Both programs are named prog.clj, so that the runtime is built once.
  mkdir rec alloc
  printf '(defn f [n] (+ 1 (f n)))\n(println "before")\n(println (f 1))\n' > rec/prog.clj
  for stack in 8192 unlimited; do
    if [ -n "$sanitized" ]; then limit=unlimited; else limit=4000000; fi
    (ulimit -s "$stack" && ulimit -v "$limit" && TMPDIR=$WORK/tmp exec "$PELLUX" exec rec/prog.clj) > rec.out 2> rec.err
    expect "stack $stack, endless recursion: status" 1 "$?"
    expect "stack $stack, endless recursion: output before" before "$(cat rec.out)"
    expect "stack $stack, endless recursion: report" \
      "Error: unhandled exception: stack overflow [StackOverflowError]" "$(last_line "$(cat rec.err)")"
  done

  # A program that runs out of memory gets the same two-line report as any
  # other error of the program.
  if [ -z "$sanitized" ]; then
    printf '(defn grow [s n] (if (zero? n) s (grow (str s s) (dec n))))\n(println "start")\n(println (count (grow "x" 64)))\n' > alloc/prog.clj
    (ulimit -v 3000000 && TMPDIR=$WORK/tmp exec "$PELLUX" exec alloc/prog.clj) > alloc.out 2> alloc.err
    expect "program out of memory: status" 1 "$?"
    expect "program out of memory: output before" start "$(cat alloc.out)"
    expect "program out of memory: report" \
      $'alloc/prog.clj: error: out of memory\nError: unhandled exception: out of memory [OutOfMemoryError]' "$(cat alloc.err)"
  fi
fi

# A constant too large to build is refused at once, not left to exhaust
# nim's memory: a vector of more than 64 MiB as data.
{
  printf '(def big [\n'
  yes '"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz01234567"' | head -n 1200000
  printf '])\n(println (count big))\n'
} > big-constant.clj
run build big-constant.clj big-constant.nim
expect "constant too large: status" 1 "$status"
expect "constant too large: report" \
  "Error: unhandled exception: Literal too large to build: more than 64 MiB as data [EmitterError]" "$(last_line "$err")"
[ -e big-constant.nim ] && fail "constant too large: a module was written"
rm -f big-constant.clj

# ---- compile over an existing output ----------------------------------------------------

# A module of some 60 KB, over an old one that must survive every failure.
for i in $(seq 2000); do echo "(println \"line $i\")"; done > big.clj
printf 'the old module\n' > keep.nim
chmod 640 keep.nim
cp keep.nim keep.orig

# Under a file-size limit of 8 KiB, SIGXFSZ would kill pellux; ignored, the
# write fails and is reported.
(ulimit -f 8 && exec "$PELLUX" compile big.clj keep.nim) > fsize.out 2> fsize.err
status=$?
expect "file-size limit: status" 1 "$status"
expect "file-size limit: report" "Error: unhandled exception: cannot write string to file [IOError]" \
  "$(last_line "$(cat fsize.err)")"
cmp -s keep.orig keep.nim || fail "file-size limit: the old module was changed"
expect "file-size limit: no partial file" "keep.nim keep.orig" "$(ls -A | grep keep | tr '\n' ' ' | sed 's/ $//')"

# Success replaces the module and keeps its permission bits; through a
# symbolic link, the file it names is replaced and the link stays.
run compile big.clj keep.nim
expect "replace: status" 0 "$status"
expect "replace: permission bits kept" 640 "$(stat -c %a keep.nim)"
"$PELLUX" compile big.clj reference.nim > /dev/null
cmp -s reference.nim keep.nim || fail "replace: the module differs"
mkdir real
printf 'old\n' > real/target.nim
ln -s real/target.nim link.nim
run compile big.clj link.nim
expect "through a link: status" 0 "$status"
[ -L link.nim ] || fail "through a link: the link was replaced"
cmp -s reference.nim real/target.nim || fail "through a link: the target does not hold the module"

# A full disk: a small file system of its own, which only root can mount.
if [ "$(id -u)" -eq 0 ] && mkdir small && mount -t tmpfs -o size=64k pellux-test "$WORK/small" 2>/dev/null; then
  head -c 40000 /dev/urandom | base64 > small/keep.nim
  cp small/keep.nim small.orig
  run compile big.clj small/keep.nim
  expect "full disk: status" 1 "$status"
  expect "full disk: report" "Error: unhandled exception: cannot write string to file [IOError]" "$(last_line "$err")"
  cmp -s small.orig small/keep.nim || fail "full disk: the old module was changed"
  expect "full disk: no other file" "keep.nim" "$(ls -A small)"
  # build writes two files: where the second does not fit, neither is
  # changed, and nothing of the new pair is left.
  rm small/keep.nim
  printf 'the old module\n' > small/h.nim
  printf '## pellux_runtime: the old one\n' > small/pellux_runtime.nim
  head -c 20000 /dev/urandom > small/filler
  printf '(println "hi")\n' > h.clj
  run build h.clj small/h.nim
  expect "full disk, build: status" 1 "$status"
  expect "full disk, build: report" "Error: unhandled exception: cannot write string to file [IOError]" "$(last_line "$err")"
  expect "full disk, build: the old module" "the old module" "$(cat small/h.nim)"
  expect "full disk, build: the old runtime" "## pellux_runtime: the old one" "$(cat small/pellux_runtime.nim)"
  expect "full disk, build: no other file" "filler h.nim pellux_runtime.nim" "$(ls -A small | tr '\n' ' ' | sed 's/ $//')"
  umount "$WORK/small"
else
  echo "note: cannot mount a small file system; the full-disk check is skipped" >&2
fi
finish
