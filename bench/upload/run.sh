#!/usr/bin/env bash
# The upload queue in the real program against the host's commands alone.
# Usage: run.sh <build dir> [MiB]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export VELMO_BIN=$build/bin/brask-velmo VELMO_DEVSERVER=$build/bin/velmo-devserver \
  VELMO_UPLOAD_HOST_ONLY=$build/bench/upload_host_only
exec "$here/../../host/tests/support/with-session.sh" node "$here/upload_bench.mjs" "${2:-100}"
