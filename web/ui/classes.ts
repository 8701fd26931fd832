// Class-name joining for the primitives. The style sheet keeps a small set of
// single-purpose utility classes ("u-<family>-<value>", e.g. "u-gap-2"); when
// two of the same family meet, the later one wins so that a caller's classes
// override a primitive's own.

export type ClassValue = string | number | null | undefined | false | ClassMap | ClassValue[];
export type ClassMap = Record<string, unknown>;

function collect(value: ClassValue, out: string[]): void {
  if (!value) return;
  if (typeof value === "string" || typeof value === "number") {
    for (const part of String(value).split(/\s+/)) if (part) out.push(part);
    return;
  }
  if (Array.isArray(value)) {
    for (const item of value) collect(item, out);
    return;
  }
  for (const [name, on] of Object.entries(value)) if (on) collect(name, out);
}

const UTILITY = /^((?:[a-z-]+:)*)u-([a-z]+(?:-[xytblr])?)-/;

/** The key two classes share when they set the same thing, or the class itself. */
function conflictKey(name: string): string {
  const match = UTILITY.exec(name);
  return match ? "u:" + match[1] + match[2] : "c:" + name;
}

export function mergeClasses(...values: ClassValue[]): string {
  const names: string[] = [];
  collect(values, names);
  const lastByKey = new Map<string, number>();
  names.forEach((name, index) => lastByKey.set(conflictKey(name), index));
  return names.filter((name, index) => lastByKey.get(conflictKey(name)) === index).join(" ");
}

/**
 * The data-slot of a trigger: none when it lends itself to its child
 * (asChild), so that a button used as a trigger keeps its own slot and look.
 */
export function triggerSlot(slot: string, asChild: boolean | undefined): { "data-slot"?: string } {
  return asChild ? {} : { "data-slot": slot };
}
