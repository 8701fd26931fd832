// Times trailingCalculation on long and hostile texts against short, plain ones.
import { createRequire } from "node:module";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const web = process.argv[2];
const ts = createRequire(join(web, "package.json"))("typescript");
const source = readFileSync(join(web, "conversation/calculator.ts"), "utf8");
const { outputText } = ts.transpileModule(source, {
  compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
});
const dir = mkdtempSync(join(tmpdir(), "calculator-bench-"));
const file = join(dir, "calculator.mjs");
writeFileSync(file, outputText);
const { trailingCalculation } = await import(pathToFileURL(file).href);
rmSync(dir, { recursive: true, force: true });

/** Median nanoseconds per call over several timed batches. */
function perCall(text, calls = 20_000, batches = 9) {
  for (let i = 0; i < calls; i += 1) trailingCalculation(text);
  const samples = [];
  for (let b = 0; b < batches; b += 1) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < calls; i += 1) trailingCalculation(text);
    samples.push(Number(process.hrtime.bigint() - start) / calls);
  }
  samples.sort((a, b) => a - b);
  return samples[batches >> 1];
}

function check(label, text, expected) {
  const got = trailingCalculation(text)?.answer ?? null;
  if (got !== expected) throw new Error(`${label}: expected ${expected}, got ${got}`);
  if (text.length !== undefined) return text;
}

const expression = check("expression", "12 + 30 =", "42");
const filler = "Notes from the planning call, item by item. ";
const long = check("long text", (filler.repeat(Math.ceil(25_000 / filler.length)) + "12 + 30 =").slice(-25_000), "42");
// Lines of 200 characters built to cost the most: every position a possible
// start, the longest sum the window holds, nesting at the cap, signs only.
const hostile = {
  "starts everywhere, then a letter": check("starts", "1 ".repeat(99) + "a=", null),
  "sum filling the line": check("sum", "1+".repeat(99) + "1=", "100"),
  "parentheses at the cap": check("nesting", "(".repeat(40) + "1+1" + ")".repeat(40) + " ".repeat(116) + "=", "2"),
  "signs only": check("signs", "-".repeat(199) + "=", null),
  "spaced sum filling the line": check("spaced", " " + "1 + ".repeat(49) + "1 =", "50"),
};
const plainLine = check("plain line", ("We agreed on the budget and the order, ".repeat(6) + "3 + 4 =").slice(-200), "7");
for (const [label, line] of Object.entries(hostile)) {
  if (line.length !== 200) throw new Error(`${label}: ${line.length} characters`);
}
if (long.length !== 25_000 || plainLine.length !== 200) throw new Error("fixture sizes");

const tExpression = perCall(expression);
const tLong = perCall(long);
const [worstLabel, tWorst] = Object.entries(hostile)
  .map(([label, line]) => [label, perCall(line)])
  .reduce((slowest, entry) => (entry[1] > slowest[1] ? entry : slowest));
const tPlain = perCall(plainLine);
const row = (label, ns) => console.log(`${label.padEnd(34)} ${ns.toFixed(0).padStart(8)} ns/call`);
row("expression alone (9 chars)", tExpression);
row("text of 25,000 chars", tLong);
row("plain line of 200 chars", tPlain);
row(`worst line: ${worstLabel}`, tWorst);
console.log(`ratio long text / expression alone: ${(tLong / tExpression).toFixed(2)}`);
console.log(`ratio worst-case line / plain line: ${(tWorst / tPlain).toFixed(2)}`);
