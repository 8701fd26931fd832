// The client's modules form layers: no module reaches itself again through
// what it imports (types aside: they leave no trace at run time), and core
// (the store, the session, the service calls) imports nothing from the
// features above it.
import { describe, expect, it } from "vitest";

const SOURCES = import.meta.glob<string>(["./**/*.{ts,tsx}", "!./**/*.test.{ts,tsx}", "!./node_modules/**", "!./dist/**"], {
  query: "?raw",
  import: "default",
  eager: true,
});
const FEATURES = ["conversation", "shell"];

const IMPORT_RE = /^\s*(?:import|export)\s(?!type\s)[^;]*?\sfrom\s+"(\.[^"]+)"/gm;

/** "a/b/c.ts" with "../d" → "a/d". */
function joined(from: string, spec: string): string {
  const parts = from.split("/").slice(0, -1);
  for (const part of spec.split("/")) {
    if (part === "..") parts.pop();
    else if (part !== ".") parts.push(part);
  }
  return parts.join("/");
}

const name = (key: string) => key.replace(/^\.\//, "");

function importGraph(): Map<string, string[]> {
  const files = new Set(Object.keys(SOURCES).map(name));
  const graph = new Map<string, string[]>();
  for (const [key, text] of Object.entries(SOURCES)) {
    const file = name(key);
    const deps = [...text.matchAll(IMPORT_RE)]
      .map((m) => joined(file, m[1]))
      .map((base) => ["", ".ts", ".tsx", "/index.ts", "/index.tsx"].map((ext) => base + ext).find((f) => files.has(f)))
      .filter((d): d is string => d !== undefined);
    graph.set(file, deps);
  }
  return graph;
}

/** The groups of modules that import each other round (strongly connected, more than one). */
function circles(graph: Map<string, string[]>): string[][] {
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const found: string[][] = [];
  let next = 0;
  const visit = (v: string) => {
    index.set(v, next);
    low.set(v, next);
    next += 1;
    stack.push(v);
    onStack.add(v);
    for (const w of graph.get(v) ?? []) {
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v)!, low.get(w)!));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v)!, index.get(w)!));
    }
    if (low.get(v) === index.get(v)) {
      const group: string[] = [];
      let w: string;
      do {
        w = stack.pop()!;
        onStack.delete(w);
        group.push(w);
      } while (w !== v);
      if (group.length > 1) found.push(group.sort());
    }
  };
  for (const v of graph.keys()) if (!index.has(v)) visit(v);
  return found;
}

describe("client imports", () => {
  const graph = importGraph();

  it("are read", () => {
    expect(graph.get("core/chatSession.ts")).toContain("core/messageLink.ts");
  });

  it("finds a circle when there is one", () => {
    expect(circles(new Map([["a.ts", ["b.ts"]], ["b.ts", ["a.ts"]], ["c.ts", ["a.ts"]]]))).toEqual([["a.ts", "b.ts"]]);
  });

  it("run in no circle", () => {
    expect(circles(graph)).toEqual([]);
  });

  it("of core name no feature", () => {
    const upward = [...graph]
      .filter(([file]) => file.startsWith("core/") && !file.includes("/testing/"))
      .flatMap(([file, deps]) => deps.filter((d) => FEATURES.includes(d.split("/")[0])).map((d) => `${file} -> ${d}`));
    expect(upward).toEqual([]);
  });
});
