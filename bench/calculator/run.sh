#!/usr/bin/env bash
# Inline calculator: the client's own module, compiled as the build does,
# timed in Node. Prints two ratios from one run: a 25,000-character text
# ending in "=" against the expression alone, and a worst-case 200-character
# line against a plain one. Usage: run.sh [build dir, unused]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=$here/../../web
[[ -d $web/node_modules/typescript ]] || (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
exec node "$here/calculator_bench.mjs" "$web"
