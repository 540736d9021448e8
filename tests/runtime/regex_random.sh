#!/usr/bin/env bash
# Random patterns and inputs through the runtime's matcher and through
# java.util.regex (with clojure), compared match by match and group by group.
# Usage: regex_random.sh WORKDIR [SEED]; status 77 (skipped) without clojure.
set -euo pipefail
if ! command -v clojure >/dev/null 2>&1; then
  echo "clojure is not installed: the matcher is not compared with Java's"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$1
seed=${2:-2024}
mkdir -p "$work"
nim c --mm:orc -d:release --hints:off --warnings:off --path:"$here/../../src/runtime" \
  --nimcache:"$work/nimcache-regex_random" -o:"$work/regex_random_rows" "$here/regex_random_rows.nim"
"$work/regex_random_rows" "$work/regex_random.edn" "$seed"
cd "$here" && exec clojure regex_random_check.clj "$work/regex_random.edn"
