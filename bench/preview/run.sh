#!/usr/bin/env bash
# The text preview of an uncached 40 MiB file against a 64 KiB one, in the
# real program against the stand-in. Usage: run.sh <build dir> [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export VELMO_BIN=$build/bin/brask-velmo VELMO_DEVSERVER=$build/bin/velmo-devserver
exec "$here/../../host/tests/support/with-session.sh" node "$here/preview_bench.mjs" "${2:-5}"
