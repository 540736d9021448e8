# The README and the man page, checked against the real binary so that
# neither can drift from what pellux does.
#
# Every fenced block of README.md must belong to a marker comment:
#   <!-- file: NAME -->      the next block is a file the later examples use
#   <!-- check: setup -->    the next block is the two set-up commands
#   <!-- check: make-run --> the next block is what `make run` prints
#   <!-- check: session -->  the next block is a shell session: "$ " lines
#                            are commands, the lines up to the next "$ " are
#                            what they print (standard output and error)
#   <!-- check: read -->     source block, then the output of `pellux read`
#   <!-- check: emit -->     source block, then the module that `compile`
#                            writes, without its nine header lines
#   <!-- check: run -->      source block, then the program's own output
# Sessions run in one directory that stands for the clone: it holds a copy
# of examples/, build/pellux and the files of the file blocks. `run` there
# uses a temporary directory of its own that anyone may write to, as /tmp,
# whose path is shown as /tmp; the private build directory pellux makes in it
# is shown as the one of a user with id 1000, /tmp/pellux-1000/. The Nim
# compiler's messages (between "Compiling: " and "Running: " or
# "Compilation failed") are shown as "...", except its error lines.
source "$(dirname "$0")/lib.bash"

README=$SOURCE_DIR/README.md
MANPAGE=$SOURCE_DIR/doc/pellux.1
[ -f "$README" ] || { echo "no README.md" >&2; exit 1; }
[ -f "$MANPAGE" ] || { echo "no doc/pellux.1" >&2; exit 1; }
command -v nim >/dev/null || { echo "nim is not installed" >&2; exit 1; }
if ! command -v groff >/dev/null || ! command -v man >/dev/null; then
  echo "groff and man are needed: bash scripts/install-deps docs" >&2
  exit 1
fi

mkdir -p clone/build tmp bin checks
chmod 1777 tmp
cp -R "$SOURCE_DIR/examples" clone/examples
ln -s "$PELLUX" clone/build/pellux
ln -s "$PELLUX" bin/pellux
unset TEMP TMP TEMPDIR NO_COLOR

# normalise < RAW > SHOWN: the temporary directory becomes /tmp and the build
# directory in it /tmp/pellux-1000/, and each run of the Nim compiler's
# messages one line "...", except its error lines, which are kept.
normalise() {
  BUILD="$WORK/tmp/pellux-$(id -u)/" PRIVATE="$WORK/tmp/" awk '
    function replace(line, from, to,   at, done) {
      done = ""
      while ((at = index(line, from)) > 0) {
        done = done substr(line, 1, at - 1) to
        line = substr(line, at + length(from))
      }
      return done line
    }
    function unprivate(line) {
      return replace(replace(line, ENVIRON["BUILD"], "/tmp/pellux-1000/"), ENVIRON["PRIVATE"], "/tmp/")
    }
    nim && ($0 ~ /^Running: / || $0 == "Compilation failed") { nim = 0 }
    nim && /(^|\) )Error: / { print unprivate($0); elided = 0; next }
    nim { if (!elided) print "..."; elided = 1; next }
    { print unprivate($0) }
    /^Compiling: / { nim = 1; elided = 0 }'
}

# compare NAME EXPECTED_FILE ACTUAL_FILE
compare() {
  if ! cmp -s "$2" "$3"; then
    fail "$1"
    diff -u "$2" "$3" | sed 's/^/  /' >&2
  fi
}

# session NAME BLOCK_FILE DIRECTORY: runs each "$ " command of the block in
# DIRECTORY, with the previous command's status as $?, and compares what it
# prints with the lines under it.
session() {
  local name=$1 block=$2 dir=$3 count=0 last=0 line command=""
  local expected=$WORK/.session-expected actual=$WORK/.session-actual
  if [ -s "$block" ] && ! head -n 1 "$block" | grep -q '^\$ '; then
    fail "$name: a session must start with a \"\$ \" command line"
    return
  fi
  run_one() {
    [ -n "$command" ] || return 0
    count=$((count + 1))
    (cd "$dir" && TMPDIR=$WORK/tmp PATH="$WORK/bin:$PATH" bash -c "(exit $last); $command") </dev/null >"$actual.raw" 2>&1
    last=$?
    normalise <"$actual.raw" >"$actual"
    compare "$name, command $count: $command" "$expected" "$actual"
  }
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ $line == '$ '* ]]; then
      run_one
      command=${line#'$ '}
      : >"$expected"
    else
      printf '%s\n' "$line" >>"$expected"
    fi
  done <"$block"
  run_one
  [ "$count" -gt 0 ] || fail "$name: no command"
}

# ---- The README -------------------------------------------------------------

# Splits the README into numbered checks: checks/N.kind, N.name, N.line and
# the blocks N.1 and N.2. Blocks that no marker claims go to checks/unclaimed.
awk -v out="$WORK/checks" '
  function blocks_of(kind) { return kind == "read" || kind == "emit" || kind == "run" ? 2 : 1 }
  inblock && /^```[ \t]*$/ { inblock = 0; if (claimed) { close(file); want-- } ; next }
  inblock { if (claimed) print > file; next }
  /^<!-- (check|file): [^ ]+ -->$/ {
    if (want > 0) { print "marker at line " NR " before the blocks of the one at line " at > (out "/errors") }
    n++; at = NR
    marker = substr($0, 6, length($0) - 9)
    split(marker, part, ": ")
    kind = part[1] == "file" ? "file" : part[2]
    print kind > (out "/" n ".kind"); close(out "/" n ".kind")
    print part[2] > (out "/" n ".name"); close(out "/" n ".name")
    print NR > (out "/" n ".line"); close(out "/" n ".line")
    want = blocks_of(kind); got = 0
    next
  }
  /^```/ {
    inblock = 1
    claimed = want > 0
    if (claimed) { got++; file = out "/" n "." got; printf "" > file }
    else print NR > (out "/unclaimed")
    next
  }
  END {
    if (inblock) print "unterminated block" > (out "/errors")
    if (want > 0) print "the marker at line " at " lacks its blocks" > (out "/errors")
    print n + 0 > (out "/count")
  }' "$README"

[ -s checks/errors ] && fail "README markers: $(cat checks/errors)"
[ -s checks/unclaimed ] && fail "README blocks without a check marker at lines: $(tr '\n' ' ' <checks/unclaimed)"

declare -A seen=()
for ((i = 1; i <= $(cat checks/count); i++)); do
  kind=$(cat "checks/$i.kind")
  name="README line $(cat "checks/$i.line") ($kind)"
  seen[$kind]=1
  case "$kind" in
    file)
      cp "checks/$i.1" "clone/$(cat "checks/$i.name")"
      ;;
    setup)
      expect "$name: the two set-up commands" $'make run\nmake test\nx' "$(cat "checks/$i.1"; printf x)"
      # make -n only prints the commands, so the clone stays as it is.
      make -s -n -C "$SOURCE_DIR" run 2>/dev/null | grep -qx '\./build/pellux run examples/hello\.clj' ||
        fail "$name: make run does not run examples/hello.clj through ./build/pellux run"
      make -s -n -C "$SOURCE_DIR" test 2>/dev/null | grep -q '^ctest .*--test-dir build' ||
        fail "$name: make test does not run ctest in build"
      make -s -n -C "$SOURCE_DIR" run test 2>/dev/null | grep -q 'scripts/install-deps' ||
        fail "$name: make run and make test do not install missing packages"
      ;;
    make-run)
      (cd "$SOURCE_DIR" && TMPDIR=$WORK/tmp "$PELLUX" run examples/hello.clj) >make-run.raw 2>&1
      expect "$name: status" 0 "$?"
      normalise <make-run.raw >make-run.txt
      compare "$name: output" "checks/$i.1" make-run.txt
      ;;
    session)
      session "$name" "checks/$i.1" clone
      ;;
    read | emit | run)
      case_dir=$WORK/case$i
      mkdir "$case_dir"
      cp "checks/$i.1" "$case_dir/example.clj"
      case "$kind" in
        read)
          (cd "$case_dir" && "$PELLUX" read example.clj) >"$case_dir/out" 2>"$case_dir/err"
          ;;
        emit)
          (cd "$case_dir" && "$PELLUX" compile example.clj) >/dev/null 2>"$case_dir/err" &&
            tail -n +10 "$case_dir/example.nim" | awk 'started || $0 != "" { started = 1; print }' >"$case_dir/out"
          ;;
        run)
          (cd "$case_dir" && TMPDIR=$WORK/tmp "$PELLUX" run example.clj) >"$case_dir/all" 2>"$case_dir/err" &&
            sed -n '/^Running: /,$p' "$case_dir/all" | tail -n +2 >"$case_dir/out"
          ;;
      esac
      status=$?
      expect "$name: status" 0 "$status"
      [ "$status" -eq 0 ] || sed 's/^/  /' "$case_dir/err" >&2
      [ "$kind" = run ] || expect "$name: nothing on standard error" "" "$(cat "$case_dir/err")"
      [ -f "$case_dir/out" ] && compare "$name" "checks/$i.2" "$case_dir/out"
      ;;
    *)
      fail "$name: unknown check kind"
      ;;
  esac
done
for kind in setup make-run session read emit run file; do
  [ -n "${seen[$kind]:-}" ] || fail "README has no check of kind $kind"
done

# ---- The man page -----------------------------------------------------------

warnings=$(groff -man -Tutf8 -ww -z "$MANPAGE" 2>&1)
expect "groff renders the man page without warnings" "" "$warnings"
warnings=$(MANWIDTH=80 man --warnings -l "$MANPAGE" 2>&1 >/dev/null)
expect "man renders the man page without warnings" "" "$warnings"
page=$(MANWIDTH=80 man -l "$MANPAGE" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION COMMANDS ENVIRONMENT "EXIT STATUS" FILES EXAMPLES; do
  grep -qx "$section" <<<"$page" || fail "man page: no section $section"
done
for text in "pellux compile file.clj [output.nim]" "pellux run file.clj" "pellux read file.clj" \
  TMPDIR TEMP TMP TEMPDIR NO_COLOR; do
  grep -qF -- "$text" <<<"$page" || fail "man page: does not mention $text"
done
project_version=$(sed -n 's/^project(pellux VERSION \([0-9.]*\).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
grep -q "^\.TH PELLUX 1 [^ ]* \"pellux $project_version\"" "$MANPAGE" ||
  fail "man page: the title line does not name pellux $project_version"

# The examples of the man page are sessions too, run beside a hello.clj with
# pellux on PATH.
mkdir man-examples
cp "$SOURCE_DIR/examples/hello.clj" man-examples/
sed -n '/^\.SH EXAMPLES/,/^\.SH /{/^\.nf/,/^\.fi/p}' "$MANPAGE" | grep -v '^\.[nf][fi]$' |
  sed 's/\\-/-/g; s/\\&//g; s/\\e/\\/g' >man-examples.txt
grep -q '^\$ ' man-examples.txt || fail "man page: no example sessions found"
session "man page examples" man-examples.txt man-examples
finish
