import { describe, expect, it, vi } from "vitest";

const loader = {
  setWasmUrl: vi.fn(),
  setWasmFallbackUrl: vi.fn(),
};
const Rive = { suppressDeprecationWarnings: [] as string[] };
let imports = 0;

vi.mock("@rive-app/canvas-lite", () => {
  imports += 1;
  return { RuntimeLoader: loader, Rive };
});

describe("loadRive", () => {
  it("loads once, shares one promise, and keeps the renderer module in the asset table", async () => {
    const { loadRive, RIVE_WASM_URL } = await import("./rive");
    const first = loadRive();
    const second = loadRive();
    expect(second).toBe(first);
    const runtime = await first;
    expect(runtime.RuntimeLoader).toBe(loader);
    expect(imports).toBe(1);
    expect(RIVE_WASM_URL).toBe("/rive/rive.wasm");
    expect(loader.setWasmUrl).toHaveBeenCalledWith("/rive/rive.wasm");
    // No fallback to anywhere outside the application.
    expect(loader.setWasmFallbackUrl).toHaveBeenCalledWith("/rive/rive.wasm");
  });
});
