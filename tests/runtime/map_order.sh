#!/usr/bin/env bash
# Builds map_order.nim against the runtime and compares what it prints with
# what map_order.clj prints under clojure: the order of maps and sets of
# every key kind, and the hash of every key. Status 77 (skipped) where
# clojure is not installed.
# Usage: bash map_order.sh SOURCE_DIR WORK_DIR
set -u
source_dir=$1
work=$2
here=$source_dir/tests/runtime
if ! command -v clojure >/dev/null 2>&1; then
  echo "clojure is not installed: the order of maps not checked against it"
  exit 77
fi
mkdir -p "$work"
nim c --mm:orc -d:release --hints:off --warnings:off --path:"$source_dir/src/runtime" \
  --nimcache:"$work/cache" -o:"$work/map_order" "$here/map_order.nim" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; exit 1; }
"$work/map_order" >"$work/runtime.out" || exit 1
clojure "$here/map_order.clj" >"$work/clojure.out" || exit 1
if ! cmp -s "$work/clojure.out" "$work/runtime.out"; then
  echo "the runtime and clojure print these maps differently:" >&2
  diff "$work/clojure.out" "$work/runtime.out" | head -n 20 >&2
  exit 1
fi
echo "map order: $(wc -l <"$work/runtime.out") lines agree with clojure"
