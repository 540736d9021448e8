# Shared helpers of the end-to-end tests. Each test script is called as
#   bash SCRIPT PELLUX_BINARY SOURCE_DIR
# and runs the real binary through the shell on real files.
set -u
PELLUX=$1
SOURCE_DIR=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pellux-e2e.XXXXXX")
trap 'chmod -R u+rwx "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK"
failures=0

# capture COMMAND ARGS...: runs a command, leaving stdout in $out, stderr in
# $err and the status in $status. Output keeps every byte (no trailing-newline
# loss); builtins only, so that tests may run pellux with an empty PATH.
capture() {
  "$@" >"$WORK/.out" 2>"$WORK/.err"
  status=$?
  IFS= read -r -d '' out <"$WORK/.out"
  IFS= read -r -d '' err <"$WORK/.err"
}

# The texts several tests expect, each kept in one file: the usage text and
# the nine header lines of every module, both ending in a line feed.
IFS= read -r -d '' USAGE <"$SOURCE_DIR/tests/fixtures/usage.txt"
IFS= read -r -d '' HEADER <"$SOURCE_DIR/tests/fixtures/header.nim"

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run ARGS...: runs pellux as capture does.
run() { capture "$PELLUX" "$@"; }

# expect NAME EXPECTED ACTUAL
expect() {
  if [ "$2" != "$3" ]; then
    fail "$1"
    printf '  expected: %q\n  actual:   %q\n' "$2" "$3" >&2
  fi
}

# last_line TEXT: the last line of a text that ends in a line feed.
last_line() {
  local text=${1%$'\n'}
  printf '%s' "${text##*$'\n'}"
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  exit 0
}
