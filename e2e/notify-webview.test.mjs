// Notifications in the real web view: what the page learns of its platform,
// and the notification sounds from the embedded assets.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Driver } from "./harness.mjs";

const SOUNDS = [
  "ping", "blip", "chime", "tick", "marimba", "glass", "pluck",
  "bubble", "bells", "knock", "whoosh", "drop", "sparkle", "pop",
];

let driver, session;

before(async () => {
  driver = await Driver.start();
  session = await driver.session();
  await session.waitFor("return document.readyState === 'complete'");
});

after(async () => {
  await session?.close();
  driver?.stop();
});

test("the web view names neither a Mac nor Windows", async () => {
  // Either word sends notifications and media links down another platform's path.
  const { agent, platform } = await session.execute(
    "return { agent: navigator.userAgent, platform: navigator.platform }",
  );
  assert.doesNotMatch(agent, /mac/i);
  assert.doesNotMatch(agent, /windows/i);
  assert.doesNotMatch(platform, /mac/i);
});

// The media player here reads web and blob URLs only, so the page plays its
// sounds from the fetched bytes; so does this check.
test("every notification sound loads from the assets, 0.07 to 1.25 s long", async () => {
  const loaded = await session.executeAsync(
    `const names = arguments[0];
     Promise.all(names.map(async (name) => {
       const response = await fetch("/sounds/velmo-" + name + ".wav");
       const type = response.headers.get("content-type");
       const url = URL.createObjectURL(await response.blob());
       return new Promise((resolve) => {
         const audio = new Audio();
         audio.preload = "auto";
         audio.onloadedmetadata = () => resolve({ name, status: response.status, type, duration: audio.duration });
         audio.onerror = () => resolve({ name, status: response.status, type, error: audio.error && audio.error.code });
         audio.src = url;
       });
     })).then(done, (e) => done([{ error: String(e) }]));`,
    [SOUNDS],
  );
  assert.deepEqual(loaded.map((s) => s.name), SOUNDS);
  for (const sound of loaded) {
    assert.equal(sound.status, 200, sound.name);
    assert.equal(sound.type, "audio/wav", sound.name);
    assert.equal(sound.error, undefined, `${sound.name} did not load`);
    assert.ok(sound.duration >= 0.07 - 0.005 && sound.duration <= 1.25 + 0.005, `${sound.name}: ${sound.duration} s`);
  }
  const tick = loaded.find((s) => s.name === "tick");
  const bells = loaded.find((s) => s.name === "bells");
  assert.ok(Math.abs(tick.duration - 0.07) < 0.01, `tick: ${tick.duration} s`);
  assert.ok(Math.abs(bells.duration - 1.25) < 0.01, `bells: ${bells.duration} s`);
});
