// Maps keyed by ids from the service, kept as plain objects. Only own
// entries count, so an id such as "__proto__" finds nothing it does not own
// and never reaches a prototype.

export type IdMap<T> = Readonly<Record<string, T>>;

export const EMPTY_MAP: IdMap<never> = Object.freeze({});

export function own<T>(map: IdMap<T>, id: string): T | undefined {
  return Object.hasOwn(map, id) ? map[id] : undefined;
}

export function owns(map: IdMap<unknown>, id: string): boolean {
  return Object.hasOwn(map, id);
}

/** A copy with one entry set; computed keys always make own entries. */
export function withEntry<T>(map: IdMap<T>, id: string, value: T): IdMap<T> {
  return { ...map, [id]: value };
}

export function withoutEntry<T>(map: IdMap<T>, id: string): IdMap<T> {
  if (!Object.hasOwn(map, id)) return map;
  const next: Record<string, T> = { ...map };
  delete next[id];
  return next;
}

/** A map of the items by their key, in list order; a later item wins. */
export function mapBy<T>(items: readonly T[], key: (item: T) => string): IdMap<T> {
  return Object.fromEntries(items.map((item) => [key(item), item]));
}
