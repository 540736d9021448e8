#!/usr/bin/env bash
# Runs check_host_cases.clj with clojure, the oracle for host_cases.edn;
# status 77 (skipped) where clojure is not installed.
set -u
if ! command -v clojure >/dev/null 2>&1; then
  echo "clojure is not installed: host_cases.edn not checked against it"
  exit 77
fi
cd "$(dirname "$0")" && exec clojure check_host_cases.clj host_cases.edn
