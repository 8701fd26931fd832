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
scripts=$(cd "$(dirname "$0")" && pwd)
cd "$build"

# On a machine of few cores, the long checks that need only the processor
# start now, at idle priority, and fill the time the journeys leave
# (scripts/early.sh). With more cores the journeys leave less of it than the
# builds need, and those finish sooner at full width once the journeys are over.
early=""
if ((jobs <= 4)); then
  early=$(ctest --show-only=json-v1 -L '^early$' | node "$scripts/early-checks.mjs" | "$scripts/early.sh" chain)
fi
# When the run ends, so does the chain, and nothing of it is left to answer a later ctest.
trap '[[ -n $early ]] && "$scripts/early.sh" finish $early' EXIT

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
first_run=Testing/first-run.log
cp Testing/Temporary/LastTest.log "$first_run"
cp "$failed" Testing/first-run-failed.log
ctest --output-on-failure --rerun-failed -j "$jobs" --timeout 900
rc=$?

# A rerun is a net, not a pass: say at the end which journeys needed it and
# what failed in their first run, so the cause gets found and mended.
echo
echo "These journeys needed a second run; their first run failed here:"
while IFS=: read -r _ name; do
  echo "  $name"
  awk -v name="$name" '
    $0 ~ "^[0-9]+/[0-9]+ Test: " { inside = ($3 == name) }
    inside && !/^dbus-daemon/ && /✖|Error|Timeout|Exception|timed out/ && !seen[$0]++ { print "    " $0; if (++n == 8) exit }
  ' "$first_run"
done <Testing/first-run-failed.log
echo "(the first run's whole log: $build/$first_run)"
exit $rc
