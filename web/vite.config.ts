import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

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
    environment: "jsdom",
    setupFiles: ["./test/setup.ts"],
    // The suite shares the machine with builds and other suites under ctest.
    testTimeout: 20_000,
    include: ["**/*.test.{ts,tsx}"],
    // A busy machine loads the first module of a file slowly, in a hook too.
    hookTimeout: 30_000,
    exclude: ["node_modules/**", "dist/**"],
  },
});
