#!/usr/bin/env bash
# Opening a large workspace in the real program: from the pick to the first
# frame that shows the sidebar's first pages, against the same sidebar markup
# painted as static HTML in the same web view. Usage: run.sh <build dir> [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export VELMO_BIN=$build/bin/brask-velmo VELMO_DEVSERVER=$build/bin/velmo-devserver
exec "$here/../../host/tests/support/with-session.sh" node "$here/chat_bench.mjs" "${2:-5}"
