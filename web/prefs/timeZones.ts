// Time zones as the preferences and the profile hold them. A select cannot
// hold null, so each select has a placeholder value of its own; the
// placeholder never leaves the client, and a zone stored as the text "none"
// (written by older clients) reads as no zone at all.

import { localZone } from "../shell/time/time";

/** The profile select's value for "Not set". */
export const ZONE_NOT_SET = "none";
/** The availability select's value for "Workspace time zone". */
export const ZONE_FOLLOW_WORKSPACE = "workspace";

/** A stored zone as the client reads it: null for null, empty, blank or "none". */
export function readStoredZone(zone: unknown): string | null {
  if (typeof zone !== "string") return null;
  const name = zone.trim();
  return name === "" || name === ZONE_NOT_SET ? null : name;
}

/** The profile select's value for a stored zone: while none is stored, the system's zone as the one in effect. */
export function profileZoneValue(stored: unknown): string {
  return zoneInEffect(stored);
}

/** The zone a profile select value stands for: null for "Not set". */
export function profileZoneChoice(value: string): string | null {
  return readStoredZone(value);
}

/**
 * What a profile save sends for the zone: nothing when it did not change,
 * null for "Not set" when a zone was stored, else the chosen zone. While
 * none is stored the select shows the system's zone, which is not saved
 * for being shown.
 */
export function profileZoneChange(stored: unknown, value: string): { timezone: string | null } | null {
  const before = readStoredZone(stored);
  const after = profileZoneChoice(value);
  if (before === null && after === localZone()) return null;
  return before === after ? null : { timezone: after };
}

/** The zone in effect for the user: the stored one, else the system's, shown without being saved. */
export function zoneInEffect(stored: unknown): string {
  return readStoredZone(stored) ?? localZone();
}

/** The availability select's value for the stored availability.timezone. */
export function availabilityZoneValue(stored: unknown): string {
  return readStoredZone(stored) ?? ZONE_FOLLOW_WORKSPACE;
}

/** The availability.timezone a select value stands for: null follows the workspace. */
export function availabilityZoneChoice(value: string): string | null {
  return value === ZONE_FOLLOW_WORKSPACE ? null : readStoredZone(value);
}

/**
 * The preferences patch for a new availability select value, or null when
 * it changes nothing.
 */
export function availabilityZonePatch(
  stored: unknown,
  value: string,
): { availability: { timezone: string | null } } | null {
  const before = readStoredZone(stored);
  const after = availabilityZoneChoice(value);
  return before === after ? null : { availability: { timezone: after } };
}

/** The hint while following the workspace: "Following the workspace (Europe/Paris).". */
export function followingWorkspaceHint(workspaceZone: unknown): string {
  return `Following the workspace (${readStoredZone(workspaceZone) ?? "UTC"}).`;
}
