#!/usr/bin/env bash
# Builds each program in tests/runtime/programs/ with nim, once importing the
# runtime module and once with the runtime's text pasted at the top of the
# program (the joined text the build embeds, as a self-contained generated
# module has it), runs it, and checks
# its standard output, standard error, their order, and its status against
# the .out (or what .out.sh prints), .err and .status files beside it.
# Usage: bash program.sh SOURCE_DIR WORK_DIR JOINED_RUNTIME
set -u
source_dir=$1
work=$2
runtime=$3
mkdir -p "$work"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

same() { cmp -s "$1" "$2" || { fail "$3"; diff "$1" "$2" | head -5 >&2; }; }

# build NAME MODE PROGRAM: writes and compiles WORK/NAME-MODE/main.
build() {
  local dir=$work/$1-$2
  rm -rf "$dir"
  mkdir -p "$dir"
  if [ "$2" = imported ]; then
    cp "$3" "$dir/main.nim"
  else
    { cat "$runtime"; grep -v '^import pellux_runtime$' "$3"; } >"$dir/main.nim"
  fi
  nim c --mm:orc -d:release --hints:off --warnings:off --path:"$source_dir/src/runtime" \
    --nimcache:"$dir/cache" -o:"$dir/main" "$dir/main.nim" >"$dir/build.log" 2>&1
}

# The builds are independent and slow, so they run side by side.
pids=()
for program in "$source_dir"/tests/runtime/programs/*.nim; do
  for mode in imported pasted; do
    build "$(basename "$program" .nim)" "$mode" "$program" &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid"; done

for program in "$source_dir"/tests/runtime/programs/*.nim; do
  name=$(basename "$program" .nim)
  expected=${program%.nim}
  for mode in imported pasted; do
    dir=$work/$name-$mode
    if [ ! -x "$dir/main" ]; then
      fail "$name ($mode) does not build"
      cat "$dir/build.log" >&2
      continue
    fi
    (cd "$dir" && ./main >out 2>err)
    echo $? >"$dir/status"
    (cd "$dir" && ./main >both 2>&1)
    # A long expected output is made by a script beside the program.
    if [ -e "$expected.out.sh" ]; then bash "$expected.out.sh" >"$dir/out.expected"; else cp "$expected.out" "$dir/out.expected"; fi
    same "$dir/out.expected" "$dir/out" "$name ($mode): standard output"
    same "$expected.err" "$dir/err" "$name ($mode): standard error"
    same "$expected.status" "$dir/status" "$name ($mode): status"
    cat "$dir/out.expected" "$expected.err" >"$dir/both.expected"
    same "$dir/both.expected" "$dir/both" "$name ($mode): output flushed before the error"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "runtime programs: all behave"
