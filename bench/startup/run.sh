#!/usr/bin/env bash
# Start-up: from exec to the first frame painted after the page loaded, and
# the resident memory of the host and its web processes once the page is
# idle. Usage: run.sh <build dir> [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
session=$here/../../host/tests/support/with-session.sh

exec "$session" --no-keyring bash -s "$build" "$runs" <<'INNER'
set -euo pipefail
build=$1 runs=$2
rss_kb() {  # the process and all its descendants
  local total=0 pid
  for pid in "$@"; do
    total=$((total + $(awk '/^VmRSS/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)))
    local kids
    kids=$(pgrep -P "$pid" || true)
    [[ -n $kids ]] && total=$((total + $(rss_kb $kids)))
  done
  echo $total
}
# Run 0 warms the session (desktop portal, font caches) and is not shown:
# on a desktop those services are already running.
printf '%-4s %12s %12s %12s\n' run first-paint host-rss web-rss
for i in $(seq 0 "$runs"); do
  fifo=$(mktemp -u); mkfifo "$fifo"
  start=$(date +%s%N)
  VELMO_BENCH_READY_FD=3 "$build/bin/brask-velmo" 3>"$fifo" >/dev/null 2>&1 &
  pid=$!
  read -r _ <"$fifo"
  painted=$(date +%s%N)
  rm -f "$fifo"
  sleep 2  # let the page go idle
  host=$(awk '/^VmRSS/ {print $2}' /proc/$pid/status)
  web=$(( $(rss_kb $pid) - host ))
  ((i == 0)) || printf '%-4s %9.0f ms %9d KiB %9d KiB\n' "$i" "$(( (painted - start) / 1000000 ))" "$host" "$web"
  kill $pid; wait $pid 2>/dev/null || true
done
INNER
