# Random programs against Clojure itself: random_programs.clj writes
# programs of functions of several arities and destructured parameters,
# loop and recur, destructuring let, try, case and the threading macros, with
# what clojure prints for each (one JVM for all of them), and pellux exec must
# print the same bytes. RANDOM_SEED and RANDOM_PROGRAMS choose the programs
# (by default seed 1 and 4 programs of 30 cases each); a failing program is
# kept in the output of the test.
source "$(dirname "$0")/lib.bash"
command -v clojure >/dev/null || { echo "clojure is not installed (scripts/install-deps installs it)" >&2; exit 1; }
command -v nim >/dev/null || { echo "nim is not installed" >&2; exit 1; }
seed=${RANDOM_SEED:-1}
count=${RANDOM_PROGRAMS:-4}
mkdir programs tmp
export TMPDIR=$WORK/tmp
clojure "$SOURCE_DIR/tests/e2e/random_programs.clj" "$WORK/programs" "$seed" "$count" 2>"$WORK/generator.err" ||
  { cat "$WORK/generator.err" >&2; fail "the generator did not run"; finish; }

for program in programs/random_*.clj; do
  name=$(basename "$program" .clj)
  (cd programs && "$PELLUX" exec "$name.clj" >"$WORK/$name.stdout" 2>"$WORK/$name.stderr")
  status=$?
  if [ "$status" -ne 0 ] || ! cmp -s "programs/$name.out" "$WORK/$name.stdout" || [ -s "$WORK/$name.stderr" ]; then
    fail "$name (seed $seed): pellux exec differs from clojure (status $status)"
    diff "programs/$name.out" "$WORK/$name.stdout" | head -n 10 >&2
    head -n 5 "$WORK/$name.stderr" >&2
    cat "$program" >&2
  fi
done
finish
