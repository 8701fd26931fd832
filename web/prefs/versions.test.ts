import { describe, expect, it, vi } from "vitest";

vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);

const { fakeBridge } = await import("../core/testing/fakeBridge");
const { appVersion, isNewerVersion } = await import("./versions");

describe("isNewerVersion", () => {
  it.each([
    ["0.10.0", "0.9.9", true],
    ["0.4.1", "0.4.1", false],
    ["0.5", "0.4.9", true],
    ["0.5", "0.5.0", false],
    ["1.0.0", "0.99.99", true],
    ["0.4.0", "0.4.1", false],
    ["0.4.2-beta", "0.4.1", true],
    ["x.y", "0.0.1", false],
  ])("%s over %s: %s", (a, b, newer) => {
    expect(isNewerVersion(a, b)).toBe(newer);
  });
});

describe("appVersion", () => {
  it("asks the app plug-in and refuses an answer that is no version", async () => {
    fakeBridge.answer("plugin:app|version", "0.4.1");
    await expect(appVersion()).resolves.toBe("0.4.1");
    fakeBridge.answer("plugin:app|version", 41);
    await expect(appVersion()).rejects.toBeTruthy();
    fakeBridge.fail("plugin:app|version", "Command plugin:app|version not allowed by ACL");
    await expect(appVersion()).rejects.toBe("Command plugin:app|version not allowed by ACL");
  });
});
