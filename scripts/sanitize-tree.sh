#!/usr/bin/env bash
# Builds or runs one sanitizer tree (the test build calls it from its tests
# sanitize.KIND.build and sanitize.KIND).
#   sanitize-tree.sh build KIND SOURCE_DIR TREE JOBS [CMAKE ARGS...]
#   sanitize-tree.sh test  KIND SOURCE_DIR TREE JOBS
# KIND is address or thread. A run fails on any sanitizer report from any
# process the tests start (the program, the stand-in, helpers): they all
# write into the tree's sanitizer-reports/, so a report from a child counts
# even where its test passed.
set -uo pipefail
step=$1 kind=$2 source=$3 tree=$4 jobs=$5
shift 5

case $step in
build)
  mkdir -p "$tree"
  cmake -S "$source" -B "$tree" -G Ninja -DVELMO_TEST_BUILD=ON -DVELMO_SANITIZE="$kind" "$@" \
    >"$tree/configure.log" 2>&1 || { cat "$tree/configure.log"; exit 1; }
  # Started early beside the journeys, as many compilers as memory allows
  # (scripts/early.sh width).
  [[ -n ${VELMO_EARLY:-} ]] && jobs=$("$(dirname "$0")/early.sh" width "$jobs")
  exec cmake --build "$tree" -j "$jobs"
  ;;
test)
  reports=$tree/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  (cd "$tree" && ctest --output-on-failure -j "$jobs" --timeout 900)
  rc=$?
  shopt -s nullglob
  found=("$reports"/*)
  if ((${#found[@]})); then
    for f in "${found[@]}"; do
      echo "==== sanitizer report: $(basename "$f")"
      cat "$f"
    done
    echo "sanitize-tree: ${#found[@]} sanitizer report(s) in $tree" >&2
    exit 1
  fi
  exit $rc
  ;;
*)
  echo "usage: sanitize-tree.sh build|test KIND SOURCE_DIR TREE JOBS [CMAKE ARGS...]" >&2
  exit 2
  ;;
esac
