#!/usr/bin/env bash
# Starts the local service stand-in (seeded) and the program against it.
set -euo pipefail
build=${1:-build}
devserver="$build/bin/velmo-devserver"
started=""
if [[ -x $devserver ]] && ! (exec 3<>/dev/tcp/127.0.0.1/4100) 2>/dev/null; then
  "$devserver" --seed --port 4100 &
  started=$!
  trap '[[ -n $started ]] && kill $started 2>/dev/null' EXIT
  for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/4100) 2>/dev/null && break; sleep 0.1; done
fi
"$build/bin/brask-velmo" "${@:2}"
