#!/usr/bin/env bash
# Regenerates all artwork of the web client and the host's window icon:
#   web/public/emoji/<name>.png, web/public/sounds/velmo-<id>.wav,
#   web/public/rive/*.riv (+ rive.wasm from the installed runtime),
#   web/public/app-icon.png and host/resources/icon.png.
# Needs node, sox and web/node_modules (scripts/setup.sh installs them).
# Usage: make-all.sh [public dir] [window icon file]   (defaults: the repository's)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
public=${1:-$root/web/public}
window_icon=${2:-$root/host/resources/icon.png}
runtime=$root/web/node_modules/@rive-app/canvas-lite

[[ -f $runtime/rive.wasm ]] || { echo "make-all: $runtime/rive.wasm missing; run scripts/setup.sh" >&2; exit 1; }

node "$here/make-emoji.mjs" "$public"
node "$here/make-scenes.mjs" "$public" "$runtime"
node "$here/make-icons.mjs" "$public" "$window_icon"
"$here/make-sounds.sh" "$public"
echo "artwork written to $public and $window_icon"
