# A hostile environment: odd temporary directories, inputs that are not
# plain files, and standard streams that are closed or full. Whatever
# happens, the process ends with status 0 or 1, never by a signal.
source "$(dirname "$0")/lib.bash"
unset TEMP TMP TEMPDIR

# The status must be the expected one; a signal (128 + N) fails loudly.
expect_status() {
  [ "$3" -ge 128 ] && fail "$1: ended by signal $(($3 - 128))"
  expect "$1: status" "$2" "$3"
}

# Who can be denied access. Root reads and writes through any permission
# bits, so as root the permission checks run pellux as the user nobody
# (setpriv drops uid, gid and supplementary groups), from a copy of the
# binary in a directory nobody can reach.
deny_as=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    chmod 755 "$WORK"
    mkdir bin
    cp "$PELLUX" bin/pellux
    chmod 755 bin bin/pellux
    deny_as=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
    if ! "${deny_as[@]}" "$WORK/bin/pellux" >/dev/null 2>&1; then
      echo "note: user nobody cannot reach $WORK; permission checks skipped" >&2
      deny_as=(skip)
    fi
  else
    echo "note: running as root without setpriv; permission checks skipped" >&2
    deny_as=(skip)
  fi
fi
PELLUX_DENIED=$PELLUX
[ ${#deny_as[@]} -gt 0 ] && PELLUX_DENIED=$WORK/bin/pellux
# run_denied ARGS...: like run, as a user that permission bits do restrict.
run_denied() { capture "${deny_as[@]}" "$PELLUX_DENIED" "$@"; }

# Its own module name, so that nim's cache is not shared with other tests
# running at the same time.
printf '(println "hostile")\n' > hostile.clj

# ---- TMPDIR ------------------------------------------------------------------

: > afile
TMPDIR=$WORK/afile run run hostile.clj
expect "tmpdir is a file" "Error: unhandled exception: cannot open: $WORK/afile/hostile_generated.nim [IOError]" "$(last_line "$err")"
expect "tmpdir is a file: nothing printed" "" "$out"
expect_status "tmpdir is a file" 1 "$status"

if [ "${deny_as[*]}" != skip ]; then
  mkdir locked
  chmod 555 locked
  TMPDIR=$WORK/locked run_denied run hostile.clj
  expect "tmpdir not writable" "Error: unhandled exception: cannot open: $WORK/locked/hostile_generated.nim [IOError]" "$(last_line "$err")"
  expect "tmpdir not writable: nothing printed" "" "$out"
  expect_status "tmpdir not writable" 1 "$status"
  [ -z "$(ls -A locked)" ] || fail "tmpdir not writable: something was created"
fi

# Spaces, doubled and trailing, and a "/." that normalises away.
mkdir "my  tmp dir "
TMPDIR="$WORK/my  tmp dir /." run run hostile.clj
expect "tmpdir with spaces: Generated line" "Generated: $WORK/my  tmp dir /hostile_generated.nim" "$(printf '%s' "$out" | head -n 1)"
expect "tmpdir with spaces: program output" "hostile" "$(last_line "$out")"
expect_status "tmpdir with spaces" 0 "$status"

# A relative TMPDIR that starts with "-" reaches nim, and the C compiler
# that nim starts, as a path, never as an option.
mkdir -m 700 -- -dash
for command in run exec; do
  TMPDIR=-dash run "$command" hostile.clj
  expect_status "TMPDIR=-dash, $command" 0 "$status"
  expect "TMPDIR=-dash, $command: program output" hostile "$(last_line "$out")"
done
expect "TMPDIR=-dash: the files" "./-dash/hostile_generated.nim" "$(TMPDIR=-dash "$PELLUX" run hostile.clj 2>/dev/null | head -n 1 | sed 's/^Generated: //')"
stray=$(find ./-dash -maxdepth 1 -name 'cc*')
[ -z "$stray" ] || fail "TMPDIR=-dash: the C compiler's files lie about: $stray"

# ---- Inputs that are not plain readable files ----------------------------------

# A FIFO whose writer opens it and closes it at once is an empty input. The
# timeout only turns a hang into a failure.
mkfifo empty.fifo
{ : > empty.fifo; } &
timeout 60 "$PELLUX" read empty.fifo > fifo.out 2>&1
expect_status "fifo, writer closes at once: read" 0 "$?"
expect "fifo, writer closes at once: read prints nothing" "" "$(cat fifo.out)"
wait
{ : > empty.fifo; } &
timeout 60 "$PELLUX" compile empty.fifo out.nim > /dev/null 2> fifo.err
expect_status "fifo, writer closes at once: compile" 1 "$?"
expect "fifo: no forms" "Error: No forms found in empty.fifo" "$(cat fifo.err)"
[ -e out.nim ] && fail "fifo: compile without forms created its output"
wait

# Through a FIFO the size is not known in advance: more than the first
# buffer's worth (64 KiB) must arrive whole.
for i in $(seq 15000); do echo "(f $i)"; done > many.clj
mkfifo many.fifo
{ cat many.clj > many.fifo; } &
timeout 60 "$PELLUX" read many.fifo > many.out 2> many.err
expect_status "fifo with 100 KB: read" 0 "$?"
cmp -s many.clj many.out || fail "fifo with 100 KB: forms lost or changed"
wait

mkdir adir
for command in compile run; do
  TMPDIR=$WORK/adir run "$command" adir
  expect "$command on a directory" "Error: unhandled exception: cannot open: adir [IOError]" "$(last_line "$err")"
  expect "$command on a directory: nothing printed" "" "$out"
  expect_status "$command on a directory" 1 "$status"
done
[ -e adir.nim ] && fail "compile on a directory created adir.nim"
[ -z "$(ls -A adir)" ] || fail "run on a directory wrote into the temporary directory"

if [ "${deny_as[*]}" != skip ]; then
  printf '(println 1)\n' > secret.clj
  chmod 000 secret.clj
  for command in read compile; do
    run_denied "$command" secret.clj
    expect "$command unreadable file" "Error: unhandled exception: cannot open: secret.clj [IOError]" "$(last_line "$err")"
    expect_status "$command unreadable file" 1 "$status"
  done
  [ -e secret.nim ] && fail "compile of an unreadable file created its output"
fi

# A file that opens but cannot be read: the "errno: " message.
if [ -r /proc/self/mem ]; then
  run read /proc/self/mem
  expect "read error after open" "Error: unhandled exception: errno: 5 \`Input/output error\` [IOError]" "$(last_line "$err")"
  expect_status "read error after open" 1 "$status"
fi

# ---- Standard output closed or full ----------------------------------------------

# The reference module, written with a normal standard output.
run compile hostile.clj ref.nim
expect_status "compile reference" 0 "$status"
# With standard output closed, the output file may be given descriptor 1:
# the "Generated: " line must still not land in it.
for target in closed full; do
  rm -f "$target.nim"
  if [ "$target" = closed ]; then
    "$PELLUX" compile hostile.clj "$target.nim" >&- 2> compile.err
  else
    "$PELLUX" compile hostile.clj "$target.nim" > /dev/full 2> compile.err
  fi
  expect_status "compile, stdout $target" 0 "$?"
  expect "compile, stdout $target: stderr" "" "$(cat compile.err)"
  cmp -s ref.nim "$target.nim" || fail "compile, stdout $target: module differs"
done

# ---- Standard error closed or full ------------------------------------------------

printf '(ok) )\n' > bad.clj
printf '; nothing\n' > nothing.clj
for target in closed full; do
  for args in "bogus hostile.clj" "compile bad.clj" "compile nothing.clj" "run adir"; do
    # shellcheck disable=SC2086
    if [ "$target" = closed ]; then
      "$PELLUX" $args > stderr.out 2>&-
    else
      "$PELLUX" $args > stderr.out 2> /dev/full
    fi
    expect_status "stderr $target: $args" 1 "$?"
    expect "stderr $target: $args: stdout" "" "$(cat stderr.out)"
  done
done
[ -e bad.nim ] && fail "a failing compile with stderr closed created its output"
finish
