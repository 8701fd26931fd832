// Version texts: which of two is newer, and the version that runs.

import { invoke } from "../core/bridge";

function parts(version: string): number[] {
  const split = version.split(".");
  return [0, 1, 2].map((i) => {
    const n = Number.parseInt(split[i] ?? "", 10);
    return Number.isFinite(n) ? n : 0;
  });
}

/** True when version a is newer than b: the first three parts compared as numbers, a missing part counting as 0. */
export function isNewerVersion(a: string, b: string): boolean {
  const [pa, pb] = [parts(a), parts(b)];
  for (let i = 0; i < 3; i++) {
    if (pa[i] !== pb[i]) return pa[i] > pb[i];
  }
  return false;
}

/** The running program's version, for example "0.4.1"; rejects when the host refuses. */
export async function appVersion(): Promise<string> {
  const version = await invoke<unknown>("plugin:app|version");
  if (typeof version !== "string" || version === "") throw "The version could not be read.";
  return version;
}
