# The golden cases of tests/golden through the real binary: compile writes
# NAME.nim, read prints NAME.out, and a failing compile reports NAME.err.
source "$(dirname "$0")/lib.bash"

for source in "$SOURCE_DIR"/tests/golden/*.clj; do
  name=$(basename "$source" .clj)
  cp "$source" "$name.clj"
  golden=${source%.clj}
  run compile "$name.clj" "$name.nim"
  if [ -f "$golden.nim" ]; then
    expect "$name: compile status" 0 "$status"
    cmp -s "$name.nim" "$golden.nim" || fail "$name: the module differs from $name.nim"
  fi
  if [ -f "$golden.err" ]; then
    expect "$name: compile status" 1 "$status"
    expect "$name: error report" "$(cat "$golden.err"; printf x)" "${err}x"
  fi
  if [ -f "$golden.out" ]; then
    run read "$name.clj"
    expect "$name: read status" 0 "$status"
    expect "$name: read output" "$(cat "$golden.out"; printf x)" "${out}x"
  fi
done
finish
