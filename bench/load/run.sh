#!/usr/bin/env bash
# The host under load in the real program: every kind of media request
# (whole files up to 500 MB, closed, open and unusable ranges, disk hits and
# misses, a slow service) and concurrent uploads (load_bench.mjs); bursts of
# commands with large arguments and aborted uploads (commands_bench.mjs); a
# burst of 10,000 picture requests under the desktop's usual soft limit of
# 1,024 open descriptors, made the hard limit too so that the program cannot
# raise it (burst_bench.mjs). Each prints the host's memory, threads and
# descriptors before, at peak and after.
# Usage: run.sh <build dir> [script.mjs ...]  (default: every script here)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export VELMO_BIN=$build/bin/brask-velmo VELMO_DEVSERVER=$build/bin/velmo-devserver
scripts=("${@:2}")
((${#scripts[@]})) || scripts=(load_bench.mjs commands_bench.mjs burst_bench.mjs)
for script in "${scripts[@]}"; do
  if [[ $script == burst_bench.mjs ]]; then
    (ulimit -n 1024 && "$here/../../host/tests/support/with-session.sh" node "$here/$script")
  else
    "$here/../../host/tests/support/with-session.sh" node "$here/$script"
  fi
done
