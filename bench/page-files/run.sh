#!/usr/bin/env bash
# Message files in the page: the program fetching them through "bvfile"
# against a bare WebKitGTK window serving the same bytes from memory (and
# curl from the stand-in), taking turns in one run.
# Usage: run.sh <build dir> [rounds]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export VELMO_BIN=$build/bin/brask-velmo VELMO_DEVSERVER=$build/bin/velmo-devserver \
  VELMO_BARE_FILES=$build/bench/bare_files
exec "$here/../../host/tests/support/with-session.sh" node "$here/page_files_bench.mjs" "${2:-5}"
