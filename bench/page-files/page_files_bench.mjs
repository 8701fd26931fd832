// Message files in the page, at the web engine's own speed or not: the real
// program, signed in against the stand-in, fetches files through "bvfile"
// from its page, beside a bare WebKitGTK window on the same toolkit whose
// page fetches the same number of bytes from a custom scheme served from
// memory (bare_files.c), and curl fetching the file from the stand-in. Both
// pages run the same script (page_fetch.js) and time themselves. The cases:
//   - one 30 MiB file from the service (a file the program has not seen);
//   - the same file again, from the disk cache;
//   - 50 pictures of 1 MiB at once, from the disk cache.
// A warm-up round is not counted; then each round runs every case on each
// side, the side that goes first alternating round by round. It prints each
// side's median and the ratio of the medians, with the rounds' own ratios.
// Usage (inside a private session, see run.sh): node page_files_bench.mjs [rounds];
// with VELMO_PAGE_FILES_ONLY set, only the cases it lists run.

import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { readFileSync } from "node:fs";
import { createInterface } from "node:readline";

import { startSignedIn } from "../../e2e/harness.mjs";
import { CHAT, postFile } from "../stand_in_files.mjs";

const fileOf = (messageId) => `${CHAT}/messages/${messageId}/file`;

const ROUNDS = Number(process.argv[2] ?? 5);
const MiB = 1024 * 1024;
const MOVIE = 30 * MiB;
const PICTURE = MiB;
const PICTURES = 50;
// Only these cases (a comma-separated list of service, disk, pictures), when given.
const ONLY = process.env.VELMO_PAGE_FILES_ONLY;
const runs = (name) => !ONLY || ONLY.split(",").includes(name);
const SCRIPT = readFileSync(new URL("./page_fetch.js", import.meta.url), "utf8");

// The bare window: one request a line, one answer a line.
async function startBare() {
  const proc = spawn(process.env.VELMO_BARE_FILES, [new URL("./page_fetch.js", import.meta.url).pathname], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines = createInterface({ input: proc.stdout })[Symbol.asyncIterator]();
  const next = async () => {
    const { value, done } = await lines.next();
    if (done) throw new Error("the bare window ended");
    return value;
  };
  if ((await next()) !== "ready") throw new Error("the bare window did not load its page");
  return {
    async run(urls) {
      proc.stdin.write(JSON.stringify(urls) + "\n");
      return JSON.parse(await next());
    },
    stop: () => proc.kill(),
  };
}

// The program's page runs the same script through the driver.
async function programRun(session, urls) {
  const answer = await session.executeAsync(
    `const args = arguments[0];
     (async () => { ${SCRIPT} })().then(done, (e) => done(JSON.stringify({ error: String(e) })));`,
    [JSON.stringify(urls)],
  );
  return JSON.parse(answer);
}

function checked(what, result, sizes) {
  if (result.error) throw new Error(`${what}: ${result.error}`);
  const wrong = result.sizes.filter((n, i) => n !== sizes[i]);
  if (wrong.length) throw new Error(`${what}: expected ${sizes[0]} bytes, got ${wrong.slice(0, 3)}`);
  return result.ms;
}

// curl from the stand-in, the token given on its standard input.
function curlMs(url, token) {
  return new Promise((resolve, reject) => {
    const proc = spawn("curl", ["-sS", "-o", "/dev/null", "-K", "-", "-w", "%{time_total} %{size_download}", url], {
      stdio: ["pipe", "pipe", "inherit"],
    });
    let out = "";
    proc.stdout.on("data", (d) => (out += d));
    proc.on("exit", (code) => {
      const [seconds, size] = out.trim().split(" ").map(Number);
      if (code !== 0 || size !== MOVIE) reject(new Error(`curl: exit ${code}, ${out}`));
      else resolve(seconds * 1000);
    });
    proc.stdin.end(`header = "authorization: Bearer ${token}"\n`);
  });
}

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};

let run;
let bare;
try {
  run = await startSignedIn();
  const { session, devserver, token } = run;
  await session.call("POST", "/timeouts", { script: 10 * 60 * 1000 });
  await devserver.control("/uploads", { partThreshold: 600 * 1000 * 1000 });
  // A file of its own for each round's "from the service", and one set of pictures.
  const movieBytes = randomBytes(MOVIE);
  const movies = [];
  if (runs("service") || runs("disk"))
    for (let i = 0; i <= ROUNDS; i++) movies.push(fileOf(await postFile(devserver, token, `movie${i}.mp4`, movieBytes)));
  const pictures = [];
  if (runs("pictures"))
    for (let i = 0; i < PICTURES; i++)
    pictures.push(fileOf(await postFile(devserver, token, `picture${i}.png`, randomBytes(PICTURE))));
  bare = await startBare();

  const figures = { service: { ours: [], bare: [], curl: [] }, disk: { ours: [], bare: [] }, pictures: { ours: [], bare: [] } };
  const bvfile = (path, round) => `bvfile://localhost${path}?round=${round}`;
  const bareUrl = (bytes, name, round) => `bvfile://localhost/${bytes}/${name}?round=${round}`;
  // One case in a round: each side in turn, the first alternating.
  const pair = async (round, ours, theirs) => {
    if (round % 2) return [await ours(), await theirs()];
    const b = await theirs();
    return [await ours(), b];
  };
  for (let round = 0; round <= ROUNDS; round++) {
    const movie = movies[round];
    const seen = {};
    if (runs("service") || runs("disk")) {
      // Each round's file is new to the program: this first fetch finds it on the service.
      [seen.service, seen.serviceBare] = await pair(
        round,
        async () => checked("service", await programRun(session, [bvfile(movie, round)]), [MOVIE]),
        async () => checked("bare", await bare.run([bareUrl(MOVIE, "movie.mp4", round)]), [MOVIE]),
      );
      seen.curl = await curlMs(devserver.base + "/api" + movie, token);
    }
    if (runs("disk"))
      [seen.disk, seen.diskBare] = await pair(
        round + 1,
        async () => checked("disk", await programRun(session, [bvfile(movie, `${round}b`)]), [MOVIE]),
        async () => checked("bare", await bare.run([bareUrl(MOVIE, "movie.mp4", `${round}b`)]), [MOVIE]),
      );
    if (runs("pictures")) {
      const sizes = pictures.map(() => PICTURE);
      // The first round stores the pictures on disk.
      if (round === 0)
        checked("pictures", await programRun(session, pictures.map((p) => bvfile(p, "store"))), sizes);
      [seen.pictures, seen.picturesBare] = await pair(
        round,
        async () => checked("pictures", await programRun(session, pictures.map((p) => bvfile(p, round))), sizes),
        async () =>
          checked("bare", await bare.run(pictures.map((_, i) => bareUrl(PICTURE, `picture${i}.png`, round))), sizes),
      );
    }
    const ms = (v) => (v === undefined ? "-" : v.toFixed(0));
    console.log(
      `round ${round}${round === 0 ? " (warm-up)" : ""}: service ${ms(seen.service)} ms (bare ${ms(seen.serviceBare)}, curl ${ms(seen.curl)}); ` +
        `disk ${ms(seen.disk)} ms (bare ${ms(seen.diskBare)}); 50 pictures ${ms(seen.pictures)} ms (bare ${ms(seen.picturesBare)})`,
    );
    if (round === 0) continue;
    const keep = (list, value) => value !== undefined && list.push(value);
    keep(figures.service.ours, seen.service);
    keep(figures.service.bare, seen.serviceBare);
    keep(figures.service.curl, seen.curl);
    keep(figures.disk.ours, seen.disk);
    keep(figures.disk.bare, seen.diskBare);
    keep(figures.pictures.ours, seen.pictures);
    keep(figures.pictures.bare, seen.picturesBare);
  }
  const ratios = (a, b) => a.map((x, i) => (x / b[i]).toFixed(2)).join(" ");
  const row = (label, ours, theirs, against) =>
    ours.length &&
    console.log(
      `${label.padEnd(34)} ${median(ours).toFixed(0).padStart(6)} ms | ${against.padEnd(30)} ${median(theirs).toFixed(0).padStart(6)} ms | ` +
        `ratio ${(median(ours) / median(theirs)).toFixed(2)} (rounds: ${ratios(ours, theirs)})`,
    );
  const { service, disk, pictures: pics } = figures;
  row("30 MiB from the service", service.ours, service.bare, "bare window from memory");
  row("30 MiB from the service", service.ours, service.curl, "curl from the stand-in");
  const floor = median(service.bare) > median(service.curl) ? service.bare : service.curl;
  if (service.ours.length)
    console.log(`30 MiB from the service: ${(median(service.ours) / median(floor)).toFixed(2)}x the larger floor`);
  row("30 MiB from the disk cache", disk.ours, disk.bare, "bare window from memory");
  row("50 pictures of 1 MiB, disk cache", pics.ours, pics.bare, "bare window from memory");
} finally {
  bare?.stop();
  await run?.stop();
}
