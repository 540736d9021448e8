# Signals around run, with the real nim: an inherited "ignore" of SIGCHLD,
# and SIGINT, SIGTERM and SIGHUP sent to pellux while the program or nim
# runs, which must end them (their whole process group) and pellux, with a
# line saying so.
source "$(dirname "$0")/lib.bash"
command -v nim >/dev/null || { echo "nim is not installed" >&2; exit 1; }
unset TEMP TMP TEMPDIR
mkdir -m 700 tmp
export TMPDIR=$WORK/tmp

printf '(println "hello")\n' > hello.clj
env --ignore-signal=CHLD "$PELLUX" run hello.clj > chld.out 2> chld.err
expect "SIGCHLD ignored: status" 0 "$?"
expect "SIGCHLD ignored: program output" hello "$(last_line "$(cat chld.out)")"

# until_seen FILE TEXT: waits (up to a minute) for a line in a file.
until_seen() {
  local i
  for ((i = 0; i < 600; i++)); do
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
  expect "SIG$signal during the program: status" 1 "$?"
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
expect "SIGTERM during the build: status" 1 "$?"
expect "SIGTERM during the build: last line" $'Error: Interrupted by SIGTERM\nx' \
  "$(ends_with "$(cat cold.err; printf x)" $'Error: Interrupted by SIGTERM\nx')"
left=$(still_running "$WORK/tmp/cold_generated")
[ -z "$left" ] || { fail "SIGTERM during the build: left running: $left"; kill -KILL $left $pid; }
exec 3>&-
finish
