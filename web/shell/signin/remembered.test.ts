// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { aUser, aWorkspace } from "../../core/testing/builders";
import {
  forgetWorkspaceObject,
  readLastEmail,
  readRememberedId,
  readRememberedWorkspace,
  rememberWorkspace,
  WORKSPACE_KEY,
  WORKSPACE_OBJECT_KEY,
} from "./remembered";

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe("readRememberedWorkspace", () => {
  it("gives back the workspace stored for the same user", () => {
    rememberWorkspace(aWorkspace({ id: "w7", name: "Dock" }), aUser({ id: "u1" }));
    expect(JSON.parse(localStorage.getItem(WORKSPACE_OBJECT_KEY)!)).toEqual({ ...aWorkspace({ id: "w7", name: "Dock" }), userId: "u1" });
    expect(localStorage.getItem(WORKSPACE_KEY)).toBe("w7");
    expect(readRememberedWorkspace("u1")).toEqual(aWorkspace({ id: "w7", name: "Dock" }));
  });

  it.each([
    ["another user's", JSON.stringify({ ...aWorkspace(), userId: "u2" })],
    ["one without a user", JSON.stringify(aWorkspace())],
    ["one without a name", JSON.stringify({ id: "w1", userId: "u1" })],
    ["one with a numeric name", JSON.stringify({ id: "w1", name: 7, userId: "u1" })],
    ["one without an id", JSON.stringify({ name: "Harbour", userId: "u1" })],
    ["one with an empty id", JSON.stringify({ id: "", name: "Harbour", userId: "u1" })],
    ["broken JSON", "{\"id\":"],
    ["a bare text", "\"w1\""],
    ["null", "null"],
    ["an array", "[]"],
  ])("ignores %s", (_, stored) => {
    localStorage.setItem(WORKSPACE_OBJECT_KEY, stored);
    expect(readRememberedWorkspace("u1")).toBeNull();
  });

  it("fills a missing slug and role with empty texts", () => {
    localStorage.setItem(WORKSPACE_OBJECT_KEY, JSON.stringify({ id: "w1", name: "Harbour", userId: "u1" }));
    expect(readRememberedWorkspace("u1")).toEqual({ id: "w1", name: "Harbour", slug: "", role: "" });
  });

  it.each([
    ["an id", "c-general", { defaultChannelId: "c-general" }],
    ["none", null, {}],
    ["a number", 7, {}],
    ["an empty text", "", {}],
  ])("keeps the default channel when it is %s", (_, defaultChannelId, kept) => {
    localStorage.setItem(WORKSPACE_OBJECT_KEY, JSON.stringify({ ...aWorkspace(), defaultChannelId, userId: "u1" }));
    expect(readRememberedWorkspace("u1")).toEqual({ ...aWorkspace(), ...kept });
  });
});

describe("storing the choice", () => {
  it("without a user keeps only the id", () => {
    rememberWorkspace(aWorkspace(), null);
    expect(localStorage.getItem(WORKSPACE_KEY)).toBe("w1");
    expect(localStorage.getItem(WORKSPACE_OBJECT_KEY)).toBeNull();
  });

  it("clearing removes both keys; sign-out removes only the object", () => {
    rememberWorkspace(aWorkspace(), aUser());
    forgetWorkspaceObject();
    expect(localStorage.getItem(WORKSPACE_KEY)).toBe("w1");
    expect(localStorage.getItem(WORKSPACE_OBJECT_KEY)).toBeNull();
    rememberWorkspace(aWorkspace(), aUser());
    rememberWorkspace(null, aUser());
    expect(localStorage.getItem(WORKSPACE_KEY)).toBeNull();
    expect(localStorage.getItem(WORKSPACE_OBJECT_KEY)).toBeNull();
  });
});

describe("an unavailable storage", () => {
  it("reads as absent and ignores writes and removals", () => {
    const boom = () => {
      throw new DOMException("denied", "SecurityError");
    };
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(boom);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(boom);
    vi.spyOn(Storage.prototype, "removeItem").mockImplementation(boom);
    expect(readLastEmail()).toBe("");
    expect(readRememberedId()).toBeNull();
    expect(readRememberedWorkspace("u1")).toBeNull();
    expect(() => rememberWorkspace(aWorkspace(), aUser())).not.toThrow();
    expect(() => rememberWorkspace(null, aUser())).not.toThrow();
    expect(() => forgetWorkspaceObject()).not.toThrow();
  });
});
