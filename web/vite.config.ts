import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";
import { aloneRules, sharedRules } from "./test/ruleFiles.mjs";

// Tests read dates and numbers in one locale and zone whatever the machine's;
// the workers take these from the environment they start with. Tests that
// need another zone set TZ themselves (test/clock.ts).
const env = (globalThis as { process?: { env: Record<string, string | undefined> } }).process?.env;
if (env?.VITEST) {
  env.LC_ALL = "en_US.UTF-8";
  env.TZ = "UTC";
}

// The host serves the build from its own origin; every asset keeps a
// content hash so the embedded table can be cached forever by name.
export default defineConfig({
  plugins: [react()],
  publicDir: "public",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: "es2022",
    // Every script is "index-<hash>.js", lazily loaded ones included: the
    // asset table names them by hash, not after their modules.
    rollupOptions: {
      output: { entryFileNames: "assets/index-[hash].js", chunkFileNames: "assets/index-[hash].js" },
    },
  },
  server: { port: 1420, strictPort: true },
  test: {
    setupFiles: ["./test/setup.ts"],
    // The suite shares the machine with builds and other suites under ctest.
    testTimeout: 20_000,
    // A busy machine loads the first module of a file slowly, in a hook too.
    hookTimeout: 30_000,
    exclude: ["node_modules/**", "dist/**"],
    // A document costs each file about two seconds and a process of its
    // own about one: components get both; the rules of plain modules share
    // one process per worker, unless they mock modules, reload them or
    // change the process's environment, or ask for a document (with a
    // "@vitest-environment jsdom" comment on their first line).
    projects: [
      { extends: true, test: { name: "components", include: ["**/*.test.tsx"], environment: "jsdom" } },
      { extends: true, test: { name: "rules", include: aloneRules, environment: "node" } },
      { extends: true, test: { name: "shared rules", include: sharedRules, environment: "node", isolate: false } },
    ],
  },
});
