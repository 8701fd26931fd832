// Class-name joining for the primitives: each passes its own classes first
// and the caller's last. Component classes are "bv-" names and states are
// data- attributes, so no two classes ever compete for one property.

export type ClassValue = string | number | null | undefined | false | ClassMap | ClassValue[];
export type ClassMap = Record<string, unknown>;

function collect(value: ClassValue, out: Set<string>): void {
  if (!value) return;
  if (typeof value === "string" || typeof value === "number") {
    for (const part of String(value).split(/\s+/)) if (part) out.add(part);
    return;
  }
  if (Array.isArray(value)) {
    for (const item of value) collect(item, out);
    return;
  }
  for (const [name, on] of Object.entries(value)) if (on) collect(name, out);
}

/** The truthy class values joined by spaces, each name once, in order. */
export function mergeClasses(...values: ClassValue[]): string {
  const names = new Set<string>();
  collect(values, names);
  return [...names].join(" ");
}

/**
 * The data-slot of a trigger: none when it lends itself to its child
 * (asChild), so that a button used as a trigger keeps its own slot and look.
 */
export function triggerSlot(slot: string, asChild: boolean | undefined): { "data-slot"?: string } {
  return asChild ? {} : { "data-slot": slot };
}
