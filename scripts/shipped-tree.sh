#!/usr/bin/env bash
# Configures and builds the program as it ships: optimised without debug
# information, no automation, no test seams, every source compiled on its
# own. `make run` builds it before it starts it, and the test build's
# shipped.build does the same, so that every test run proves it builds and
# runs. (Debugging is the test build's job.)
# Usage: shipped-tree.sh SOURCE_DIR TREE JOBS
set -euo pipefail
source=$1 tree=$2 jobs=$3

mkdir -p "$tree"
cmake -S "$source" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_TEST_BUILD=OFF \
  >"$tree/configure.log" 2>&1 || { cat "$tree/configure.log"; exit 1; }
# Started early beside the journeys of a test run (scripts/early.sh), no new
# compiler while the machine is busier than its cores.
load=()
[[ -n ${VELMO_EARLY:-} ]] && load=(-- -l "$jobs")
exec cmake --build "$tree" -j "$jobs" --target brask-velmo velmo-devserver "${load[@]}"
