import { describe, expect, it } from "vitest";
import { channelRights, isMaker, isWorkspaceManager, leaveState, namesSummary, type RightsChannel } from "./channelRights";

const ME = "u-ana";

function channel(change: Partial<RightsChannel> = {}): RightsChannel {
  return {
    kind: "channel",
    isDefault: false,
    archived: false,
    isMember: true,
    isPrivate: false,
    createdById: "u-ben",
    myRole: "member",
    ...change,
  };
}

describe("isMaker", () => {
  it.each([
    ["myRole admin", { myRole: "admin" }, true],
    ["myRole member", { myRole: "member" }, false],
    ["the creator with myRole member", { myRole: "member", createdById: ME }, false],
    ["the creator without a role", { myRole: undefined, createdById: ME }, true],
    ["someone else's channel without a role", { myRole: undefined }, false],
    ["a DM the user created", { kind: "dm" as const, myRole: undefined, createdById: ME }, false],
    ["a DM with myRole admin", { kind: "dm" as const, myRole: "admin" }, false],
  ])("%s: %s", (_, change, maker) => {
    expect(isMaker(channel(change), ME)).toBe(maker);
  });

  it.each([
    ["owner", true],
    ["admin", true],
    ["member", false],
    ["guest", false],
    [null, false],
  ])("workspace role %j manages: %s", (role, manager) => {
    expect(isWorkspaceManager(role)).toBe(manager);
  });
});

// Columns: manageMembers, archive (or restore), leave, addPeople.
describe("channelRights", () => {
  const admin = { myRole: "admin" };
  const creator = { myRole: undefined, createdById: ME };
  it.each([
    ["maker, public", admin, "member", [true, true, true, true]],
    ["creator without a role", creator, "member", [true, true, true, true]],
    ["creator with myRole member", { createdById: ME, myRole: "member" }, "member", [false, false, true, true]],
    ["member, public", {}, "member", [false, false, true, true]],
    ["member, private", { isPrivate: true }, "member", [false, false, true, false]],
    ["maker, private", { ...admin, isPrivate: true }, "member", [true, true, true, true]],
    ["maker, default channel", { ...admin, isDefault: true }, "owner", [false, false, false, true]],
    ["workspace owner, default channel", { isDefault: true }, "owner", [false, false, false, true]],
    ["maker, archived", { ...admin, archived: true }, "member", [false, true, true, false]],
    ["workspace admin, archived, not maker", { archived: true }, "admin", [false, true, true, false]],
    ["workspace owner, not archived, not maker", {}, "owner", [false, false, true, true]],
    ["workspace admin, archived default", { archived: true, isDefault: true }, "admin", [false, false, false, false]],
    ["non-member, public", { isMember: false }, "member", [false, false, false, false]],
    ["non-member maker", { ...admin, isMember: false }, "member", [true, true, false, false]],
    ["workspace owner, archived, not a member", { archived: true, isMember: false }, "owner", [false, true, false, false]],
    ["a DM", { kind: "dm" as const }, "owner", [false, false, false, false]],
  ])("%s (workspace %s)", (_, change, role, [manageMembers, archive, leave, addPeople]) => {
    expect(channelRights(channel(change), ME, role)).toEqual({ manageMembers, archive, leave, addPeople });
  });
});

describe("namesSummary", () => {
  const people = (...names: string[]) => names.map((name) => ({ name }));
  it.each([
    [people("A", "B", "C", "D"), 4, "A, B, C and 1 more"],
    [people("A", "B"), 2, "A and B"],
    [people("A", "B", "C"), 3, "A, B and C"],
    [people("A"), 1, "A"],
    [people("A"), 12, "A and 11 more"],
    [people(), 1, "1 person"],
    [people(), 0, "0 people"],
    [people(), 7, "7 people"],
    [people("A", "B"), 1, "A and B"],
  ])("%j with a count of %i", (list, count, text) => {
    expect(namesSummary(list, count)).toBe(text);
  });
});

describe("leaveState", () => {
  const members = (...entries: Array<[string, string?]>) =>
    entries.map(([userId, channelRole]) => ({ userId, ...(channelRole ? { channelRole } : {}) }));
  const base = {
    action: "leave" as const,
    userId: ME,
    maker: true,
    archived: false,
    lastAdminAnswered: false,
  };

  it.each([
    ["the maker with all members loaded", {}, true],
    ["a maker whose list was cut at 50, before the service answers", { total: 80 }, false],
    ["a cut list once the service answered LAST_ADMIN", { total: 80, lastAdminAnswered: true }, true],
    ["another admin among the others", { members: members([ME, "admin"], ["u-ben", "admin"]) }, false],
    ["nobody else in it", { members: members([ME, "admin"]) }, false],
    ["nobody else in it, though the service said LAST_ADMIN", { members: members([ME]), lastAdminAnswered: true }, false],
    ["an archived channel", { archived: true }, false],
    ["archiving", { action: "archive" as const }, false],
    ["a member who is not the maker", { maker: false }, false],
    ["a member after the service's LAST_ADMIN", { maker: false, lastAdminAnswered: true }, true],
  ])("%s: last admin %s", (_, change, lastAdmin) => {
    const state = leaveState({ ...base, members: members([ME, "admin"], ["u-ben", "member"], ["u-cy"]), ...change });
    expect(state.lastAdmin).toBe(lastAdmin);
  });

  it("counts the others from the service's total, less the user", () => {
    const state = leaveState({ ...base, members: members([ME], ["u-ben"]), total: 40 });
    expect(state.others.map((m) => m.userId)).toEqual(["u-ben"]);
    expect(state.count).toBe(39);
    expect(state.allLoaded).toBe(false);
  });

  it("never counts fewer than the others loaded", () => {
    const state = leaveState({ ...base, members: members(["u-ben"], ["u-cy"]), total: 1 });
    expect(state.count).toBe(2);
    expect(state.allLoaded).toBe(true);
  });

  it("a failed load leaves nobody to hand over to", () => {
    expect(leaveState({ ...base, members: [], lastAdminAnswered: true })).toEqual({
      others: [],
      count: 0,
      allLoaded: true,
      lastAdmin: false,
    });
  });
});
