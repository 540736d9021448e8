# pellux exec on every program of tests/exec, with the real nim: standard
# output byte for byte as Clojure prints it (exec_oracle.sh keeps the
# expected files true to Clojure), the status, the located message of a
# program that fails, and the whole report of a program pellux refuses.
# Programs run several at once (EXEC_JOBS, default the number of processors
# up to 8), in one build directory: their builds take turns on its shared nim
# cache, and the programs then run side by side. A program reads PROG.in on
# standard input where it exists (else nothing), takes the lines of
# PROG.args as its arguments, and must write PROG.stderr on standard error
# where that exists (see tests/exec/README.md).
source "$(dirname "$0")/lib.bash"
command -v nim >/dev/null || { echo "nim is not installed" >&2; exit 1; }
CORPUS=$SOURCE_DIR/tests/exec
# Programs are .clj files, and .cljc ones for reader conditionals.
shopt -s nullglob
mkdir tmp results programs programs/errors
export TMPDIR=$WORK/tmp
unset TEMP TMP TEMPDIR
# The located messages name the path as given, so each program runs by its
# bare name from a copy of the corpus.
cp "$CORPUS"/*.clj "$CORPUS"/*.cljc programs/
cp "$CORPUS"/errors/*.clj programs/errors/

# exec_one DIR FILE: runs pellux exec FILE in DIR, leaving NAME.stdout,
# NAME.stderr and NAME.status in results/ (DIR's name first for errors/),
# NAME being FILE without its extension.
exec_one() {
  local key=${2%.*} input=/dev/null args=()
  if [ "$1" = programs ]; then
    [ -f "$CORPUS/$key.in" ] && input=$CORPUS/$key.in
    [ -f "$CORPUS/$key.args" ] && mapfile -t args <"$CORPUS/$key.args"
  else
    key=errors_$key
  fi
  (cd "$1" && "$PELLUX" exec "$2" "${args[@]}" <"$input" >"$WORK/results/$key.stdout" 2>"$WORK/results/$key.stderr")
  echo $? >"$WORK/results/$key.status"
}

processors=$(nproc 2>/dev/null || echo 2)
jobs_at_once=${EXEC_JOBS:-$((processors < 8 ? processors : 8))}
for program in programs/*.clj programs/*.cljc programs/errors/*.clj; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_at_once" ]; do wait -n; done
  exec_one "$(dirname "$program")" "$(basename "$program")" &
done
wait

for program in "$CORPUS"/*.clj "$CORPUS"/*.cljc; do
  file=$(basename "$program")
  name=${file%.*}
  result=$WORK/results/$name
  cmp -s "$CORPUS/$name.out" "$result.stdout" ||
    fail "$name: standard output"$'\n'"$(diff "$CORPUS/$name.out" "$result.stdout" | head -n 20)"
  IFS= read -r -d '' err <"$result.stderr"
  if [ -f "$CORPUS/$name.fails" ]; then
    read -r class position message <"$CORPUS/$name.fails"
    expect "$name: status" 1 "$(cat "$result.status")"
    # The last two lines: the located message, then the unhandled exception.
    last=$(last_line "$err")
    located=$(printf '%s' "$err" | tail -n 2 | head -n 1)
    case $last in
      "Error: unhandled exception: "*" [$class]") ;;
      *) fail "$name: last line names $class"; printf '  stderr: %q\n' "$err" >&2 ;;
    esac
    said=${last#Error: unhandled exception: }
    said=${said% \[$class\]}
    expect "$name: located message" "$file:$position: error: $said" "$located"
    [ -z "$message" ] || expect "$name: message" "$message" "$said"
  else
    expect "$name: status" 0 "$(cat "$result.status")"
    said=""
    [ -f "$CORPUS/$name.stderr" ] && IFS= read -r -d '' said <"$CORPUS/$name.stderr"
    expect "$name: standard error" "$said" "$err"
  fi
done

for program in "$CORPUS"/errors/*.clj; do
  name=$(basename "$program" .clj)
  result=$WORK/results/errors_$name
  expect "errors/$name: status" 1 "$(cat "$result.status")"
  expect "errors/$name: nothing on standard output" "" "$(cat "$result.stdout")"
  IFS= read -r -d '' err <"$result.stderr"
  IFS= read -r -d '' report <"$CORPUS/errors/$name.err"
  expect "errors/$name: report" "$report" "$err"
done
finish
