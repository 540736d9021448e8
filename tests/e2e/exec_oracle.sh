# The exec corpus against Clojure itself: every program of tests/exec runs
# under Debian's clojure (all in one JVM, see clojure_oracle.clj), and what it
# prints and how it ends must still be what the corpus expects. This keeps
# the expected outputs honest; exec_corpus.sh holds pellux to them.
source "$(dirname "$0")/lib.bash"
command -v clojure >/dev/null || { echo "clojure is not installed (scripts/install-deps installs it)" >&2; exit 1; }
CORPUS=$SOURCE_DIR/tests/exec
# Programs are .clj files, and .cljc ones for reader conditionals.
shopt -s nullglob

clojure "$SOURCE_DIR/tests/e2e/clojure_oracle.clj" "$WORK/oracle" "$CORPUS"/*.clj "$CORPUS"/*.cljc "$CORPUS"/errors/*.clj \
  2>"$WORK/oracle.err" || { cat "$WORK/oracle.err" >&2; fail "the oracle did not run"; finish; }

# Each program's expected files exist and have their documented shape.
for program in "$CORPUS"/*.clj "$CORPUS"/*.cljc; do
  name=$(basename "$program")
  name=${name%.*}
  [ -f "$CORPUS/$name.out" ] || fail "$name: no $name.out"
  if [ -f "$CORPUS/$name.fails" ]; then
    grep -Eqx '[A-Za-z]+ [0-9]+:[0-9]+( .+)?' "$CORPUS/$name.fails" && [ "$(wc -l <"$CORPUS/$name.fails")" -eq 1 ] ||
      fail "$name.fails is not one line \"CLASS LINE:COL [MESSAGE]\""
    # clojure PROG.clj drops an unfinished last line when the program fails.
    [ ! -s "$CORPUS/$name.out" ] || [ "$(tail -c 1 "$CORPUS/$name.out" | od -An -c | tr -d ' ')" = '\n' ] ||
      fail "$name: a failing program must end its output with a line break"
  fi
done
for expected in "$CORPUS"/*.out "$CORPUS"/*.fails "$CORPUS"/*.clojure "$CORPUS"/*.in "$CORPUS"/*.args "$CORPUS"/*.stderr; do
  [ -f "${expected%.*}.clj" ] || [ -f "${expected%.*}.cljc" ] || fail "$(basename "$expected"): no program of that name"
done
for program in "$CORPUS"/errors/*.clj; do
  [ -f "${program%.clj}.err" ] || fail "errors/$(basename "$program"): no .err report"
done

# What Clojure printed, and how it ended.
for program in "$CORPUS"/*.clj "$CORPUS"/*.cljc; do
  name=$(basename "$program")
  name=${name%.*}
  expected=$CORPUS/$name.out
  [ -f "$CORPUS/$name.clojure" ] && expected=$CORPUS/$name.clojure
  cmp -s "$expected" "$WORK/oracle/exec/$name.out" ||
    fail "$name: clojure prints something else than $(basename "$expected")"$'\n'"$(diff "$expected" "$WORK/oracle/exec/$name.out" | head -n 20)"
  result=$(cat "$WORK/oracle/exec/$name.result")
  if [ -f "$CORPUS/$name.fails" ]; then
    read -r class position message <"$CORPUS/$name.fails"
    expect "$name: clojure throws" "throws $class" "$(head -n 1 <<<"$result")"
    [ -z "$message" ] || expect "$name: clojure's message" "$message" "$(sed -n 2p <<<"$result")"
  else
    expect "$name: clojure ends normally" "ok" "$result"
    said=""
    [ -f "$CORPUS/$name.stderr" ] && IFS= read -r -d '' said <"$CORPUS/$name.stderr"
    IFS= read -r -d '' wrote <"$WORK/oracle/exec/$name.stderr"
    expect "$name: what clojure writes on standard error" "$said" "$wrote"
  fi
done
for program in "$CORPUS"/errors/*.clj; do
  name=$(basename "$program" .clj)
  case $(cat "$WORK/oracle/errors/$name.result") in
    rejects*) ;;
    *) fail "errors/$name: clojure does not refuse it: $(cat "$WORK/oracle/errors/$name.result")" ;;
  esac
done
finish
