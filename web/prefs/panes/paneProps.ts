import type { PrefSections, PrefsPatch } from "../preferences";

/** Every pane takes the sections as stored and the one way to change them. */
export type PaneProps = { p: Partial<PrefSections>; set: (patch: PrefsPatch) => void };
