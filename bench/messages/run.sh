#!/usr/bin/env bash
# The conversation view in the real program against the same rows painted as
# static HTML in the same web view: switching to a conversation of 120 loaded
# rows, scrolling a 10,000-message history up (pages loading) and down again,
# and the web process's memory with all of it loaded.
# Usage: run.sh <build dir> [runs] [minutes a scroll up may take] [switch: only the switching]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export VELMO_BIN=$build/bin/brask-velmo VELMO_DEVSERVER=$build/bin/velmo-devserver
exec "$here/../../host/tests/support/with-session.sh" node "$here/messages_bench.mjs" "${2:-5}" "${3:-10}" ${4:+"$4"}
