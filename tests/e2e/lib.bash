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

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run ARGS...: runs pellux, leaving stdout in $out, stderr in $err and the
# status in $status. Output files keep every byte (no trailing-newline loss).
run() {
  "$PELLUX" "$@" >"$WORK/.out" 2>"$WORK/.err"
  status=$?
  # Builtins only, so that tests may run pellux with an empty PATH.
  IFS= read -r -d '' out <"$WORK/.out"
  IFS= read -r -d '' err <"$WORK/.err"
}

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
