#!/usr/bin/env bash
# Prints where the test suite's time goes: builds the test build (metered as
# "(build)"), then runs every test as `make test` does, each under a meter
# that counts the CPU time of its whole process tree, and prints wall time
# and CPU-seconds per test and per label. Extra arguments go to ctest (for
# example -L e2e, or -R '^media\.').
# Usage: test-cost.sh BUILD_DIR JOBS [CTEST ARGS...]   (or: make test-cost)
set -euo pipefail
build=$(realpath -m "$1") jobs=$2
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/cost"
results=$build/cost/results.tsv
meter=$build/bin/velmo-cost-meter
if [[ ! -x $meter ]]; then
  # The meter itself is built first, so the build it meters is whole.
  cmake --build "$build" --target velmo-cost-meter >/dev/null
fi
: >"$results"
"$meter" "$results" "(build)" -- cmake --build "$build" -j "$jobs"
exec node "$here/bench/cost/cost_table.mjs" "$build" "$meter" "$jobs" "$@"
