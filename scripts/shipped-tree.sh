#!/usr/bin/env bash
# Configures and builds the program as it ships: optimised without debug
# information, no automation, no test seams, every source compiled on its
# own. `make run` builds it before it starts it, and the test build's
# shipped.build does the same, so that every test run proves it builds and
# runs. (Debugging is the test build's job.)
# Usage: shipped-tree.sh SOURCE_DIR TREE JOBS [--beside TEST_TREE]
# `make run` builds the program and the stand-in it runs against. A test run
# (--beside) builds the program alone and packs the test tree's web build,
# which is the same build: the stand-in, test equipment, is the test tree's.
set -euo pipefail
source=$1 tree=$2 jobs=$3
targets=(brask-velmo velmo-devserver)
options=(-DVELMO_WEB_DIST_FROM=)
if [[ ${4:-} == --beside ]]; then
  targets=(brask-velmo)
  options=(-DVELMO_WEB_DIST_FROM="$5/web-dist")
fi

mkdir -p "$tree"
cmake -S "$source" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_TEST_BUILD=OFF "${options[@]}" \
  >"$tree/configure.log" 2>&1 || { cat "$tree/configure.log"; exit 1; }
# Started early beside the journeys of a test run, as many compilers as
# memory allows (scripts/early.sh width).
[[ -n ${VELMO_EARLY:-} ]] && jobs=$("$(dirname "$0")/early.sh" width "$jobs")
exec cmake --build "$tree" -j "$jobs" --target "${targets[@]}"
