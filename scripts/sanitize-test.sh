#!/usr/bin/env bash
# Runs the tests of a sanitizer tree. Every process the tests start (the
# program, the stand-in, helpers) writes its sanitizer reports into the
# tree's sanitizer-reports/, so a report from a child fails the run too,
# even where its test passed.
# Usage: sanitize-test.sh BUILD_DIR JOBS [CTEST ARGS...]
set -uo pipefail
build=$1 jobs=$2
shift 2
reports=$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900 "$@")
rc=$?
shopt -s nullglob
found=("$reports"/*)
if ((${#found[@]})); then
  for f in "${found[@]}"; do
    echo "==== sanitizer report: $(basename "$f")"
    cat "$f"
  done
  echo "sanitize-test: ${#found[@]} sanitizer report(s) in $build" >&2
  exit 1
fi
exit $rc
