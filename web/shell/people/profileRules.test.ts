import { describe, expect, it } from "vitest";
import type { Profile } from "../../core/records";
import {
  capField,
  formOf,
  localTimeIn,
  mailtoUrl,
  NAME_TOO_SHORT,
  photoProblem,
  PHOTO_NOT_PICTURE,
  PHOTO_TOO_BIG,
  profileChanges,
  telUrl,
  timeZoneChoices,
} from "./profileRules";
import { localZone } from "../time/time";

const loaded: Profile = {
  name: "Ana Ito",
  designation: "Designer",
  pronouns: null,
  phone: "+46 70 123 45 67",
  locationCity: "Malmö",
  locationCountry: null,
  timezone: "Europe/Stockholm",
  image: null,
};

describe("profileChanges", () => {
  it.each([
    ["no change", {}, { changes: {} }],
    ["a changed title, trimmed", { designation: "  Lead  " }, { changes: { designation: "Lead" } }],
    ["a cleared field goes as null", { phone: "" }, { changes: { phone: null } }],
    ["only blanks added around a value is no change", { locationCity: " Malmö " }, { changes: {} }],
    ["a one-letter name is refused", { name: "a" }, { error: NAME_TOO_SHORT }],
    ["two spaces and a letter are refused", { name: "  a" }, { error: NAME_TOO_SHORT }],
    ["a cleared name is refused", { name: "" }, { error: NAME_TOO_SHORT }],
    ["two emoji are a name of two characters", { name: "🦊🦊" }, { changes: { name: "🦊🦊" } }],
    ["Not set sends null, never the text none", { timezone: "none" }, { changes: { timezone: null } }],
    ["a new zone", { timezone: "Asia/Tokyo" }, { changes: { timezone: "Asia/Tokyo" } }],
  ])("%s", (_, edit, expected) => {
    expect(profileChanges(loaded, { ...formOf(loaded), ...edit })).toEqual(expected);
  });

  it("takes a stored zone of none as no zone: the system's zone shows, and neither it nor Not set is sent", () => {
    const stale = { ...loaded, timezone: "none" };
    expect(formOf(stale).timezone).toBe(localZone());
    expect(profileChanges(stale, formOf(stale))).toEqual({ changes: {} });
    expect(profileChanges(stale, { ...formOf(stale), timezone: "none" })).toEqual({ changes: {} });
  });
});

describe("field caps count characters", () => {
  it("cuts at the maximum in code points, never inside a pair", () => {
    expect(capField("pronouns", "😀".repeat(30))).toBe("😀".repeat(24));
    expect(capField("name", "x".repeat(81))).toHaveLength(80);
  });
});

describe("photoProblem", () => {
  it.each([
    ["a PNG of exactly 10 MiB", { type: "image/png", size: 10 * 1024 * 1024 }, null],
    ["one byte more", { type: "image/png", size: 10 * 1024 * 1024 + 1 }, PHOTO_TOO_BIG],
    ["a PDF", { type: "application/pdf", size: 10 }, PHOTO_NOT_PICTURE],
    ["no type", { type: "", size: 10 }, PHOTO_NOT_PICTURE],
  ])("%s", (_, file, expected) => {
    expect(photoProblem(file)).toBe(expected);
  });
});

describe("contact links", () => {
  it.each([
    ["+46 (70) 123-45 67", "tel:+46701234567"],
    ["ext. only", null],
    [null, null],
  ])("tel of %s", (phone, expected) => {
    expect(telUrl(phone)).toBe(expected);
  });

  it.each([
    ["chloe@harbour.example", "mailto:chloe@harbour.example"],
    ["a?cc=boss@x.example&body=hi@harbour.example", "mailto:a%3Fcc%3Dboss%40x.example%26body%3Dhi@harbour.example"],
    ["x@y.example#frag", "mailto:x@y.example%23frag"],
    ["no-at-sign", null],
    ["", null],
  ])("mailto of %s holds the plain address only", (email, expected) => {
    expect(mailtoUrl(email)).toBe(expected);
  });
});

describe("localTimeIn", () => {
  const noon = Date.UTC(2026, 0, 5, 12, 5);
  it.each([
    ["Asia/Tokyo", true, "21:05"],
    ["Europe/Stockholm", false, "1:05 PM"],
    ["Mars/Olympus", true, null],
    ["none", true, null],
    [null, true, null],
  ])("%s", (zone, clock24, expected) => {
    expect(localTimeIn(zone, noon, clock24)).toBe(expected);
  });
});

describe("timeZoneChoices", () => {
  it("puts the own zone and the system's first, without repeats or empties", () => {
    const zones = timeZoneChoices("Asia/Tokyo");
    expect(zones.slice(0, 2)).toEqual(["Asia/Tokyo", "UTC"]);
    expect(new Set(zones).size).toBe(zones.length);
    expect(zones).not.toContain("");
    expect(timeZoneChoices("none")[0]).toBe("UTC");
  });
});
