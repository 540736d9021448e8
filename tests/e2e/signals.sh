# Signals around run and exec, with the real nim: an inherited "ignore" of
# SIGCHLD; SIGINT, SIGTERM and SIGHUP sent to pellux while the program or
# nim runs, which must end them (their whole process group) and pellux, by
# that signal, with a line saying so; a Ctrl-C typed at a terminal, which
# must stop a shell's loop over pellux; a reader that goes away; and the
# output a program has printed before any of that.
source "$(dirname "$0")/lib.bash"
command -v nim >/dev/null || { echo "nim is not installed" >&2; exit 1; }
unset TEMP TMP TEMPDIR
mkdir -m 700 tmp
export TMPDIR=$WORK/tmp

printf '(println "hello")\n' > hello.clj
env --ignore-signal=CHLD "$PELLUX" run hello.clj > chld.out 2> chld.err
expect "SIGCHLD ignored: status" 0 "$?"
expect "SIGCHLD ignored: program output" hello "$(last_line "$(cat chld.out)")"

# until_seen FILE TEXT: waits (up to five minutes: a cold build of exec's
# runtime on a busy machine takes more than one) for a line in a file.
until_seen() {
  local i
  for ((i = 0; i < 3000; i++)); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# still_running TEXT: the pids of processes whose command line holds TEXT,
# after giving killed ones a few seconds to go.
still_running() {
  local i
  for ((i = 0; i < 50; i++)); do
    pgrep -f -- "$1" > /dev/null || return 0
    sleep 0.1
  done
  pgrep -f -- "$1"
}

# ended_within PID: waits (up to half a minute) for a background pellux to
# end and gives its status; 255 when it did not.
ended_within() {
  local i
  for ((i = 0; i < 300; i++)); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      return
    fi
    sleep 0.1
  done
  return 255
}

# ends_with TEXT SUFFIX: nim's progress dots may leave a line unfinished.
ends_with() { [[ $1 == *"$2" ]] && printf '%s' "$2" || printf '%s' "$1"; }

# A program that says it is ready, then waits for a line that never comes:
# the FIFO is held open for writing by this script.
mkfifo in.fifo
exec 3<> in.fifo

for signal in INT TERM HUP; do
  name=wait_$signal
  printf '(println "ready")\n(println (readLine stdin))\n' > "$name.clj"
  "$PELLUX" run "$name.clj" < in.fifo > "$name.out" 2> "$name.err" &
  pid=$!
  until_seen "$name.out" '^ready$' || fail "SIG$signal: the program did not start"
  kill -"$signal" "$pid"
  ended_within "$pid"
  status=$?
  expect "SIG$signal during the program: status" $((128 + $(kill -l "$signal"))) "$status"
  expect "SIG$signal during the program: last line" "Error: Interrupted by SIG$signal"$'\nx' \
    "$(ends_with "$(cat "$name.err"; printf x)" $'Error: Interrupted by SIG'"$signal"$'\nx')"
  left=$(still_running "$WORK/tmp/${name}_generated")
  [ -z "$left" ] || { fail "SIG$signal during the program: left running: $left"; kill -KILL $left $pid; }
done

# While nim builds: nim and the C compiler it started must go too. A module
# of its own, so that its cache is cold and the build takes a while.
printf '(println "ready")\n(println (readLine stdin))\n' > cold.clj
"$PELLUX" run cold.clj < in.fifo > cold.out 2> cold.err &
pid=$!
until_seen cold.out '^Compiling: ' || fail "SIGTERM during the build: no build started"
kill -TERM "$pid"
ended_within "$pid"
expect "SIGTERM during the build: status" 143 "$?"
expect "SIGTERM during the build: last line" $'Error: Interrupted by SIGTERM\nx' \
  "$(ends_with "$(cat cold.err; printf x)" $'Error: Interrupted by SIGTERM\nx')"
left=$(still_running "$WORK/tmp/cold_generated")
[ -z "$left" ] || { fail "SIGTERM during the build: left running: $left"; kill -KILL $left $pid; }
exec 3>&-

# ---- What a program printed before it was ended ---------------------------------

# until_running PATTERN: waits (up to five minutes) for a process whose
# whole command line matches PATTERN, and gives its pid.
until_running() {
  local i
  for ((i = 0; i < 3000; i++)); do
    pgrep -f -- "^$1\$" && return 0
    sleep 0.1
  done
  return 1
}

# A program that prints a line and then computes for far longer than the
# test waits. Its output is a file, not a terminal: each line must be there
# however the program ends, killed outright included.
printf '(defn fib [n] (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2)))))\n(println "start")\n(println (fib 60))\n' > busy.clj
for signal in INT TERM HUP KILL; do
  "$PELLUX" exec busy.clj > "busy-$signal.out" 2> "busy-$signal.err" &
  pid=$!
  # exec runs what it keeps, under the digest of what it was built from.
  if ! program=$(until_running "$WORK/tmp/exec-cache/programs/[0-9a-f]{64}"); then
    fail "exec, SIG$signal: the program did not start"
    kill -TERM "$pid"
    wait "$pid"
    continue
  fi
  sleep 0.5
  if [ "$signal" = KILL ]; then kill -KILL $program; else kill -"$signal" "$pid"; fi
  ended_within "$pid"
  status=$?
  expect "exec, SIG$signal: the line printed before" start "$(cat "busy-$signal.out")"
  if [ "$signal" = KILL ]; then
    expect "exec, program killed: status" 1 "$status"
    expect "exec, program killed: report" "Execution failed" "$(last_line "$(cat "busy-$signal.err")")"
  else
    expect "exec, SIG$signal: status" $((128 + $(kill -l "$signal"))) "$status"
  fi
done

# ---- A reader that goes away ----------------------------------------------------------

# Like any command in a pipeline, the program ends at once when its reader
# has gone, quietly and by SIGPIPE, and so does pellux.
# (Named as the program above, whose runtime is built already.)
mkdir pipe
printf '(defn lines [i] (when (< i 1000000) (println "line" i) (lines (inc i))))\n(lines 0)\n' > pipe/busy.clj
"$PELLUX" exec pipe/busy.clj 2> many.err | head -n 1 > many.out
statuses=("${PIPESTATUS[@]}")
expect "closed pipe: status" 141 "${statuses[0]}"
expect "closed pipe: what the reader got" "line 0" "$(cat many.out)"
expect "closed pipe: nothing on standard error" "" "$(cat many.err)"

# ---- Ctrl-C at a terminal ----------------------------------------------------------------

# The terminal sends SIGINT to the process group that has it, the program's
# alone; pellux must still end by SIGINT so that the shell (bash, which only
# breaks a loop when it gets the SIGINT itself) stops: in the same loop,
# `sleep` stops at the first Ctrl-C. `script` gives the loop a terminal and
# types what it reads.
if command -v script > /dev/null; then
  for command in exec run; do
    if [ "$command" = exec ]; then
      program=busy.clj
    else
      printf '(println "start")\n(println (readLine stdin))\n' > typed.clj
      program=typed.clj
    fi
    printf 'for i in 1 2; do "%s" %s %s; echo "iteration $i: $?"; done; echo "loop finished"\n' \
      "$PELLUX" "$command" "$program" > loop.sh
    { until_seen "loop-$command.out" '^start' || true; sleep 0.5; printf '\003'; sleep 5; printf '\003'; sleep 1; } |
      timeout 300 script -qfec "bash loop.sh" /dev/null > "loop-$command.out" 2>&1
    output=$(tr -d '\r' < "loop-$command.out")
    case "$output" in
      *"Error: Interrupted by SIGINT"*) ;;
      *) fail "Ctrl-C during $command: no interruption line: $output" ;;
    esac
    case "$output" in *iteration* | *"loop finished"*) fail "Ctrl-C during $command: the loop went on: $output" ;; esac
  done
else
  echo "note: script is missing; the Ctrl-C check is skipped" >&2
fi
finish
