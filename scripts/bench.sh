#!/usr/bin/env bash
# Runs every benchmark against a build and prints its figures.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
for b in "$here"/bench/*/run.sh; do
  echo "== $(basename "$(dirname "$b")")"
  "$b" "$build"
done
