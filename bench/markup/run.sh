#!/usr/bin/env bash
# Message text: the client's own modules bundled for Node in production mode,
# each figure against HTML-escaping the same texts in the same run.
# Usage: run.sh [build dir]  (the build dir is not needed: the bench builds itself)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=$(cd "$here/../../web" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat >"$out/bench.config.mjs" <<CONFIG
export default {
  root: "$web",
  logLevel: "warn",
  define: { "process.env.NODE_ENV": '"production"' },
  // The entry lives outside web/: its own bare imports come from there.
  resolve: { alias: { react: "$web/node_modules/react", "react-dom": "$web/node_modules/react-dom" } },
  ssr: { noExternal: true },
  build: {
    ssr: "$here/markup.bench.ts",
    outDir: "$out/dist",
    emptyOutDir: true,
    target: "node20",
    rollupOptions: { output: { entryFileNames: "bench.mjs" } },
  },
};
CONFIG
(cd "$web" && npx vite build --config "$out/bench.config.mjs" >/dev/null)
NODE_ENV=production node "$out/dist/bench.mjs"
