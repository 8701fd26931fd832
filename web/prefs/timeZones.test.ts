import { describe, expect, it } from "vitest";
import { inZone } from "../test/clock";
import {
  ZONE_FOLLOW_WORKSPACE,
  ZONE_NOT_SET,
  availabilityZonePatch,
  availabilityZoneValue,
  followingWorkspaceHint,
  profileZoneChange,
  profileZoneValue,
  readStoredZone,
  zoneInEffect,
} from "./timeZones";

describe("stored zones", () => {
  it.each([
    [null, null],
    [undefined, null],
    ["", null],
    ["  ", null],
    ["none", null],
    [42, null],
    ["Europe/Paris", "Europe/Paris"],
    ["UTC", "UTC"],
  ])("%j reads %j", (stored, zone) => {
    expect(readStoredZone(stored)).toBe(zone);
  });
});

describe("the profile's zone select", () => {
  it.each([
    ["nothing stored, Not set kept: nothing sent", null, ZONE_NOT_SET, null],
    ["a stored 'none', Not set kept: nothing sent", "none", ZONE_NOT_SET, null],
    ["a zone stored, Not set chosen: null", "Europe/Paris", ZONE_NOT_SET, { timezone: null }],
    ["a zone stored, kept: nothing sent", "Europe/Paris", "Europe/Paris", null],
    ["nothing stored, a zone chosen", null, "Asia/Kolkata", { timezone: "Asia/Kolkata" }],
    ["a stored 'none', a zone chosen", "none", "Asia/Kolkata", { timezone: "Asia/Kolkata" }],
  ])("%s", (_, stored, value, change) => {
    expect(profileZoneChange(stored, value)).toEqual(change);
  });

  describe("in Stockholm", () => {
    inZone("Europe/Stockholm");
    it("takes the system's zone as the one in effect while none is stored", () => {
      expect(zoneInEffect(null)).toBe("Europe/Stockholm");
      expect(zoneInEffect("none")).toBe("Europe/Stockholm");
      expect(zoneInEffect("Asia/Kolkata")).toBe("Asia/Kolkata");
    });

    it("shows the system's zone while none is stored (or a stored 'none'), the stored one else", () => {
      expect(profileZoneValue(null)).toBe("Europe/Stockholm");
      expect(profileZoneValue("none")).toBe("Europe/Stockholm");
      expect(profileZoneValue("Europe/Paris")).toBe("Europe/Paris");
    });

    it("does not save the shown system zone, but saves Not set over it as nothing", () => {
      expect(profileZoneChange(null, profileZoneValue(null))).toBeNull();
      expect(profileZoneChange("none", "Europe/Stockholm")).toBeNull();
      expect(profileZoneChange(null, ZONE_NOT_SET)).toBeNull();
      expect(profileZoneChange("Europe/Stockholm", ZONE_NOT_SET)).toEqual({ timezone: null });
    });
  });
});

describe("the availability zone select", () => {
  it.each([
    ["following, kept", null, ZONE_FOLLOW_WORKSPACE, null],
    ["a stored 'none', following chosen", "none", ZONE_FOLLOW_WORKSPACE, null],
    ["a zone stored, following chosen", "Europe/Paris", ZONE_FOLLOW_WORKSPACE, { availability: { timezone: null } }],
    ["following, a zone chosen", null, "UTC", { availability: { timezone: "UTC" } }],
    ["a zone, another chosen", "UTC", "Europe/Paris", { availability: { timezone: "Europe/Paris" } }],
    ["the placeholder of the profile chosen", "UTC", ZONE_NOT_SET, { availability: { timezone: null } }],
  ])("%s", (_, stored, value, patch) => {
    expect(availabilityZonePatch(stored, value)).toEqual(patch);
  });

  it("never sends a placeholder", () => {
    for (const value of [ZONE_FOLLOW_WORKSPACE, ZONE_NOT_SET, ""]) {
      expect(JSON.stringify(availabilityZonePatch("UTC", value))).not.toMatch(/workspace"|"none"|""/);
      expect(JSON.stringify(profileZoneChange("UTC", value))).not.toMatch(/"none"|""/);
    }
  });

  it("shows the stored zone, or the placeholder while following", () => {
    expect(availabilityZoneValue(null)).toBe(ZONE_FOLLOW_WORKSPACE);
    expect(availabilityZoneValue("none")).toBe(ZONE_FOLLOW_WORKSPACE);
    expect(availabilityZoneValue("Asia/Calcutta")).toBe("Asia/Calcutta");
  });

  it.each([
    ["Europe/Paris", "Following the workspace (Europe/Paris)."],
    [null, "Following the workspace (UTC)."],
    [undefined, "Following the workspace (UTC)."],
  ])("the hint for the workspace's %j", (zone, hint) => {
    expect(followingWorkspaceHint(zone)).toBe(hint);
  });
});
