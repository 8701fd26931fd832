// The test suite's cost table: runs every test of a build (or those the
// ctest arguments pick) as `make test` would, each under the cost meter, and
// prints per test and per label the wall time and the CPU time of its whole
// process tree.
//
// Usage: node cost_table.mjs BUILD_DIR METER JOBS [CTEST ARGS...]
// The figures also go to BUILD_DIR/cost/results.tsv; a line named "(build)"
// already there (scripts/test-cost.sh meters the build) is shown with them.
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";

const [buildArg, meterArg, jobs, ...ctestArgs] = process.argv.slice(2);
const meter = path.resolve(meterArg);
const build = path.resolve(buildArg);
const out = path.join(build, "cost");
const runDir = path.join(out, "run");
const results = path.join(out, "results.tsv");

// Properties carried over unchanged into the metered copy of the suite.
const CARRIED = [
  "COST", "DEPENDS", "ENVIRONMENT", "FIXTURES_CLEANUP", "FIXTURES_REQUIRED", "FIXTURES_SETUP",
  "LABELS", "PROCESSORS", "RESOURCE_LOCK", "RUN_SERIAL", "SKIP_REGULAR_EXPRESSION", "TIMEOUT",
  "WILL_FAIL", "WORKING_DIRECTORY",
];

const bracket = (text) => {
  let eq = "=";
  while (String(text).includes(`]${eq}]`)) eq += "=";
  return `[${eq}[${text}]${eq}]`;
};

// What a test is filed under: its first label, else its name's first part.
const labelOf = (test) => {
  const labels = test.properties?.find((p) => p.name === "LABELS")?.value;
  return labels?.length ? labels[0] : test.name.split(".")[0];
};

function meteredSuite(tests) {
  const lines = [];
  for (const test of tests) {
    const command = [meter, results, test.name, "--", ...test.command];
    lines.push(`add_test(${bracket(test.name)} ${command.map(bracket).join(" ")})`);
    for (const prop of test.properties ?? []) {
      if (!CARRIED.includes(prop.name)) continue;
      const value = Array.isArray(prop.value) ? prop.value.join(";") : prop.value;
      lines.push(`set_tests_properties(${bracket(test.name)} PROPERTIES ${prop.name} ${bracket(value)})`);
    }
  }
  return lines.join("\n") + "\n";
}

function readResults() {
  if (!existsSync(results)) return [];
  return readFileSync(results, "utf8").trim().split("\n").filter(Boolean).map((line) => {
    const [name, exit, wall, cpu, rss, left] = line.split("\t");
    return { name, exit: Number(exit), wall: Number(wall), cpu: Number(cpu), rss: Number(rss), left: Number(left) };
  });
}

const fmt = (n, width = 9) => n.toFixed(1).padStart(width);

function printTable(rows, labels) {
  const tests = rows.filter((r) => !r.name.startsWith("("));
  const width = Math.min(72, Math.max(...tests.map((r) => r.name.length), 4));
  console.log(`\n${"test".padEnd(width)}      wall s     cpu s  cpu/wall`);
  for (const r of [...tests].sort((a, b) => b.cpu - a.cpu)) {
    const mark = (r.exit ? "  FAILED" : "") + (r.left ? `  left ${r.left} running` : "");
    console.log(`${r.name.slice(0, width).padEnd(width)} ${fmt(r.wall, 11)} ${fmt(r.cpu)} ${fmt(r.cpu / Math.max(r.wall, 0.01))}${mark}`);
  }
  const byLabel = new Map();
  for (const r of tests) {
    const label = labels.get(r.name) ?? r.name.split(".")[0];
    const sum = byLabel.get(label) ?? { count: 0, wall: 0, cpu: 0 };
    sum.count++, (sum.wall += r.wall), (sum.cpu += r.cpu);
    byLabel.set(label, sum);
  }
  console.log(`\n${"label".padEnd(12)} tests  test-wall s     cpu s`);
  for (const [label, s] of [...byLabel].sort((a, b) => b[1].cpu - a[1].cpu))
    console.log(`${label.padEnd(12)} ${String(s.count).padStart(5)} ${fmt(s.wall, 12)} ${fmt(s.cpu)}`);
  console.log("");
  for (const r of rows.filter((r) => r.name.startsWith("(")))
    console.log(`${r.name.padEnd(12)} wall ${fmt(r.wall, 8)} s   cpu ${fmt(r.cpu, 8)} s`);
  const total = tests.reduce((a, r) => a + r.cpu, 0);
  console.log(`${"(tests sum)".padEnd(12)}                 cpu ${fmt(total, 8)} s`);
}

const listing = JSON.parse(execFileSync("ctest", ["--show-only=json-v1", ...ctestArgs], { cwd: build, maxBuffer: 64 << 20 }));
const tests = listing.tests;
const labels = new Map(tests.map((t) => [t.name, labelOf(t)]));

// Keep the build's line; the tests' lines are this run's.
const kept = readResults().filter((r) => r.name === "(build)");
rmSync(runDir, { recursive: true, force: true });
mkdirSync(runDir, { recursive: true });
writeFileSync(results, kept.map((r) => [r.name, r.exit, r.wall, r.cpu, r.rss, r.left].join("\t") + "\n").join(""));
writeFileSync(path.join(runDir, "CTestTestfile.cmake"), meteredSuite(tests));

const run = spawnSync(meter, [results, "(tests)", "--", "ctest", "--output-on-failure", "-j", jobs, "--timeout", "900"], {
  cwd: runDir,
  stdio: ["ignore", "inherit", "inherit"],
});
printTable(readResults(), labels);
process.exit(run.status ?? 1);
