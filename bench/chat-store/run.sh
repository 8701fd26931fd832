#!/usr/bin/env bash
# Chat store: realtime message upserts through the client's chatReducer
# against the same events on a plain Map of arrays. Usage: run.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=$(cd "$here/../../web" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The client's own Vite bundles the benchmark with the modules it measures.
cat >"$tmp/bench.config.mjs" <<CONFIG
export default {
  root: "$web",
  logLevel: "warn",
  build: {
    outDir: "$tmp/out",
    emptyOutDir: true,
    target: "node20",
    ssr: "$here/bench.ts",
    rollupOptions: { output: { format: "es", entryFileNames: "bench.mjs" } },
  },
};
CONFIG
(cd "$web" && npx vite build --config "$tmp/bench.config.mjs")
node "$tmp/out/bench.mjs"
