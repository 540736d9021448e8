#!/usr/bin/env bash
# Runs check_cases.clj with clojure, the oracle for cases.edn; status 77
# (skipped) where clojure is not installed.
set -u
if ! command -v clojure >/dev/null 2>&1; then
  echo "clojure is not installed: cases.edn not checked against it"
  exit 77
fi
cd "$(dirname "$0")" && exec clojure check_cases.clj cases.edn
