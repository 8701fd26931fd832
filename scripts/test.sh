#!/usr/bin/env bash
# Runs every test of the test build. The end-to-end journeys drive the real
# program beside a dozen others on a machine whose every core is busy, and a
# step can, rarely, lose a race with the machine rather than with the
# program. When only journeys failed, those journeys run once more, with the
# machine nearly idle; the run passes only if each passes then. Any other
# failure, or a journey failing twice, fails the run. The first failure's
# output stays in the log above the second run.
# Usage: test.sh BUILD_DIR JOBS
set -uo pipefail
build=$1 jobs=$2
cd "$build"

ctest --output-on-failure -j "$jobs" --timeout 900 && exit 0

failed=Testing/Temporary/LastTestsFailed.log
# Lines read "<number>:<name>".
if [[ ! -s $failed ]] || grep -qv '^[0-9]*:e2e\.' "$failed"; then
  exit 1
fi
echo
echo "Journeys that failed once, run again on a quieter machine:"
sed 's/^[0-9]*:/  /' "$failed"
echo
ctest --output-on-failure --rerun-failed -j "$jobs" --timeout 900
