#!/usr/bin/env bash
# The host under load in the real program: every kind of media request
# (whole files up to 500 MB, closed, open and unusable ranges, disk hits and
# misses, a slow service) and concurrent uploads; its memory, threads and
# descriptors before, at peak and after. Usage: run.sh <build dir>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export VELMO_BIN=$build/bin/brask-velmo VELMO_DEVSERVER=$build/bin/velmo-devserver
exec "$here/../../host/tests/support/with-session.sh" node "$here/load_bench.mjs"
