// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Message } from "../../core/records";
import { recentInvitees, recentInviteesKey, rememberInvitees } from "./recentInvitees";

const ME = "u-ana";
const KEY = recentInviteesKey("ws-1");

function call(id: string, senderId: string, createdAt: string, invitedUserIds: string[]): Message {
  return { id, kind: "call", senderId, createdAt, payload: { invitedUserIds } } as unknown as Message;
}

beforeEach(() => localStorage.clear());

describe("recentInvitees", () => {
  it("puts the stored ids first, then the user's own calls' invitees, newest call first, each once, never the user", () => {
    localStorage.setItem(KEY, JSON.stringify(["u-dev", ME]));
    const loaded = [
      call("m1", ME, "2026-01-01T10:00:00.000Z", ["u-old", "u-dev"]),
      call("m2", "u-ben", "2026-01-03T10:00:00.000Z", ["u-someone"]),
      call("m3", ME, "2026-01-02T10:00:00.000Z", ["u-chloe", ME]),
      { id: "m4", kind: "text", senderId: ME, createdAt: "2026-01-04T10:00:00.000Z", payload: null } as unknown as Message,
    ];
    expect(recentInvitees("ws-1", ME, loaded)).toEqual(["u-dev", "u-chloe", "u-old"]);
  });

  it.each([
    ["not JSON", "u-dev"],
    ["an object", '{"ids":["u-dev"]}'],
    ["a list holding other things", '["u-dev", 7]'],
    ["a text", '"u-dev"'],
  ])("reads a stored value that is %s as empty", (_, stored) => {
    localStorage.setItem(KEY, stored);
    expect(recentInvitees("ws-1", ME, [])).toEqual([]);
  });

  it("keeps workspaces apart", () => {
    rememberInvitees("ws-2", ["u-ben"]);
    expect(recentInvitees("ws-1", ME, [])).toEqual([]);
    expect(recentInvitees("ws-2", ME, [])).toEqual(["u-ben"]);
  });
});

describe("rememberInvitees", () => {
  it("puts the new ids in front, each once, keeping twenty", () => {
    localStorage.setItem(KEY, JSON.stringify(Array.from({ length: 20 }, (_, i) => `u-${i}`)));
    rememberInvitees("ws-1", ["u-new", "u-3"]);
    const stored = JSON.parse(localStorage.getItem(KEY)!);
    expect(stored).toHaveLength(20);
    expect(stored.slice(0, 4)).toEqual(["u-new", "u-3", "u-0", "u-1"]);
    expect(stored).not.toContain("u-19");
  });

  it("replaces a stored value it cannot read", () => {
    localStorage.setItem(KEY, "{broken");
    rememberInvitees("ws-1", ["u-ben"]);
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual(["u-ben"]);
  });

  it("ignores a storage that refuses to write", () => {
    const spy = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    try {
      expect(() => rememberInvitees("ws-1", ["u-ben"])).not.toThrow();
    } finally {
      spy.mockRestore();
    }
  });
});
