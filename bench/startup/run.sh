#!/usr/bin/env bash
# Start-up against a bare WebKitGTK window: from exec to the first frame
# painted after the page loaded, and the resident memory of the process and
# its web processes five seconds after that frame. The program, the bare window
# (bare_webview: the same toolkit and the same built page through one custom
# scheme, no host commands) and the floor (the bare window showing an empty
# page) take turns, run by run, and the ratios compare their medians.
# Usage: run.sh <build dir> [runs]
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
# One start of a kind: "first-paint-ms own-KiB web-KiB".
measure() {
  local fifo start painted pid line own web
  fifo=$(mktemp -u); mkfifo "$fifo"
  start=$(date +%s%N)
  case $1 in
    program) VELMO_BENCH_READY_FD=3 "$build/bin/brask-velmo" 3>"$fifo" >/dev/null 2>&1 & ;;
    bare) VELMO_BENCH_READY_FD=3 "$build/bin/bare_webview" "$build/web-dist" 3>"$fifo" >/dev/null 2>&1 & ;;
    empty) VELMO_BENCH_READY_FD=3 "$build/bin/bare_webview" "$empty_page" 3>"$fifo" >/dev/null 2>&1 & ;;
  esac
  pid=$!
  painted=""
  while read -r line; do
    if [[ $line == first-paint* ]]; then painted=$(date +%s%N); break; fi
  done <"$fifo"
  rm -f "$fifo"
  [[ -n $painted ]] || { echo "$1: no first paint" >&2; exit 1; }
  sleep 5  # the page settles: fonts, the animation runtime and its scene
  own=$(awk '/^VmRSS/ {print $2}' /proc/$pid/status)
  web=$(( $(rss_kb $pid) - own ))
  kill $pid; wait $pid 2>/dev/null || true
  echo "$(( (painted - start) / 1000000 )) $own $web"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Run 0 warms the session (desktop portal, font caches) and is not counted:
# on a desktop those services are already running.
results=$(mktemp)
# The floor: the same bare window showing a page with nothing in it.
empty_page=$(mktemp -d)
printf '<!doctype html>\n<html lang="en"><head><meta charset="UTF-8"><title>Velmo</title></head><body></body></html>\n' >"$empty_page/index.html"
printf '%-4s %-8s %12s %12s %12s %12s\n' run kind first-paint own-rss web-rss total
for i in $(seq 0 "$runs"); do
  for kind in program bare empty; do
    read -r paint own web < <(measure $kind)
    ((i == 0)) && continue
    echo "$kind $paint $((own + web)) $own $web" >>"$results"
    printf '%-4s %-8s %9d ms %8d KiB %8d KiB %8d KiB\n' "$i" "$kind" "$paint" "$own" "$web" "$((own + web))"
  done
done
summary() {  # kind → "paint total own web", each the median
  local kind=$1 col out=""
  for col in 2 3 4 5; do out+="$(awk -v k="$kind" -v c=$col '$1 == k {print $c}' "$results" | median) "; done
  echo "$out"
}
read -r pp pt po pw < <(summary program)
read -r bp bt bo bw < <(summary bare)
read -r ep et eo ew < <(summary empty)
rm -rf "$results" "$empty_page"
awk -v pp="$pp" -v pt="$pt" -v po="$po" -v pw="$pw" -v bp="$bp" -v bt="$bt" -v bo="$bo" -v bw="$bw" \
  -v ep="$ep" -v et="$et" -v eo="$eo" -v ew="$ew" 'BEGIN {
  m = 1024
  printf "median   program %d ms, %.0f MiB (own %.0f, web %.0f); bare %d ms, %.0f MiB (own %.0f, web %.0f)\n",
    pp, pt / m, po / m, pw / m, bp, bt / m, bo / m, bw / m
  printf "ratio    memory %.2fx, exec to first paint %.2fx\n", pt / bt, pp / bp
  printf "floor    empty page %d ms, %.0f MiB (own %.0f, web %.0f)\n", ep, et / m, eo / m, ew / m
  printf "ratio    memory %.2fx the empty page, exec to first paint %.2fx\n", pt / et, pp / ep
}'
INNER
