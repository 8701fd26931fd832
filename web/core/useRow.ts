import { useCallback, useContext, useMemo, useRef, useSyncExternalStore } from "react";
import { Row, type RowContextValue, type RowState } from "./chatContext";
import { own, type IdMap } from "./idMap";
import type { Person } from "./records";

export type RowValue = Omit<RowContextValue, "source"> & { state: RowState };

function useRowContext(): RowContextValue {
  const value = useContext(Row);
  if (!value) throw new Error("useRow outside <Row.Provider>");
  return value;
}

/** Everything rows may read; the view renders again on every change of the row state. */
export function useRow(): RowValue {
  const { source, ...rest } = useRowContext();
  const state = useSyncExternalStore(source.subscribe, source.getState);
  return { ...rest, state };
}

/** The row's services (dispatch, client, stream, cache, message opener), which never change. */
export function useRowServices(): Omit<RowContextValue, "source"> {
  const { source: _source, ...rest } = useRowContext();
  return rest;
}

/**
 * Only what a view shows of the row state: it renders again when `select`
 * gives a value that `equal` finds different, not on every change.
 */
export function useRowSelect<T>(select: (state: RowState) => T, equal: (a: T, b: T) => boolean = Object.is): T {
  const { source } = useRowContext();
  const last = useRef<{ value: T } | null>(null);
  const read = useRef({ select, equal });
  read.current = { select, equal };
  const snapshot = useCallback(() => {
    const value = read.current.select(source.getState());
    const before = last.current;
    if (before && read.current.equal(before.value, value)) return before.value;
    last.current = { value };
    return value;
  }, [source]);
  return useSyncExternalStore(source.subscribe, snapshot);
}

const sameItems = <T,>(a: readonly T[], b: readonly T[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/** The known people among `ids`; the view renders again only when one of them changes. */
export function useRowPeople(ids: readonly string[]): IdMap<Person> {
  const persons = useRowSelect((s) => ids.map((id) => own(s.people, id)), sameItems);
  return useMemo(() => {
    const map: Record<string, Person> = {};
    ids.forEach((id, i) => {
      const p = persons[i];
      if (p) map[id] = p;
    });
    return map;
  }, [persons, ids]);
}
