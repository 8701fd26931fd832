#!/usr/bin/env bash
# Runs every benchmark against a build and prints its figures.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
for b in "$here"/bench/*/run.sh; do
  echo "== $(basename "$(dirname "$b")")"
  "$b" "$build"
done
for b in "$build"/bin/*_bench; do
  [[ -x $b ]] || continue
  echo "== $(basename "$b")"
  "$here/host/tests/support/with-session.sh" --no-x "$b"
done
