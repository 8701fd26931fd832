// The processes of a benchmark run, read from /proc.
import { readdir, readFile } from "node:fs/promises";

/** Every process below `root`, as {pid, name}. */
export async function descendants(root) {
  const parents = new Map();
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, "utf8").catch(() => null);
    if (!stat) continue;
    // pid (comm) state ppid …; the name may hold spaces and parentheses.
    const close = stat.lastIndexOf(")");
    const name = stat.slice(stat.indexOf("(") + 1, close);
    const ppid = Number(stat.slice(close + 2).split(" ")[1]);
    parents.set(Number(entry), { ppid, name });
  }
  const found = [];
  const walk = (pid) => {
    for (const [child, { ppid, name }] of parents)
      if (ppid === pid) {
        found.push({ pid: child, name });
        walk(child);
      }
  };
  walk(root);
  return found;
}
