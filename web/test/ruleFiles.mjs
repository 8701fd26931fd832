// The unit tests of plain modules (*.test.ts), split for the test projects:
// those that mock or reload modules, change the process's environment or
// ask for a document run each in a process of their own; the others share.
import { readFileSync, readdirSync } from "node:fs";

function testFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = dir === "." ? entry.name : `${dir}/${entry.name}`;
    if (entry.isDirectory()) return entry.name === "node_modules" || entry.name === "dist" ? [] : testFiles(path);
    return entry.name.endsWith(".test.ts") ? [path] : [];
  });
}

const runsAlone = (file) =>
  /vi\.(mock|doMock|resetModules|stubEnv|stubGlobal)\(|@vitest-environment/.test(readFileSync(file, "utf8"));

const files = testFiles(".");
export const aloneRules = files.filter(runsAlone);
export const sharedRules = files.filter((file) => !runsAlone(file));
