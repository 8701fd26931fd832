// Link cards and the Files and links tab, looked at in both grounds: the
// seeded docs link's card, a card with a picture, the composer's preview
// until it is removed, and the tab's tiles and compact link cards.
import assert from "node:assert/strict";
import { test } from "node:test";

import { as, screenshotBothGrounds, typeDraft } from "./chat-journey.mjs";
import { COLOUR_BARS_WEBM, PNG, onePagePdf, sendFile } from "./files-journey.mjs";
import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation();
const CHART_URL = "https://charts.velmo.test/harbour/arrivals";
const GONE_URL = "https://charts.velmo.test/harbour/tides-2024";

const cardOf = (session, id) =>
  session.waitFor("const r = document.getElementById(arguments[0]); r?.scrollIntoView({ block: 'center' }); return r?.querySelector('.bv-unfurl[data-full]')?.textContent ?? null;", {
    args: [`msg-${id}`],
  });

/** A picture on the stand-in's https listener, the only pictures a card shows: Ana's new photo. */
async function httpsPicture({ devserver, token }) {
  const form = new FormData();
  form.append("file", new Blob([PNG], { type: "image/png" }), "chart.png");
  const r = await fetch(`${devserver.base}/api/me/avatar`, { method: "POST", headers: { Authorization: `Bearer ${token}` }, body: form });
  if (!r.ok) throw new Error(`avatar: ${r.status}`);
  return (await r.json()).data.image;
}

test("The seeded docs link and a link with a picture show full cards under their messages", async () => {
  const { session, devserver } = ctx;
  const image = await httpsPicture(ctx);
  assert.match(image, /^https:\/\//);
  await devserver.control("/link-previews", {
    url: CHART_URL,
    preview: { siteName: "Harbour Charts", title: "Arrivals this week", author: "Port office", description: "Ferries, tugs and the new buoy, day by day.", image },
  });
  const chart = await as(devserver, "u-ben", "post", { channelId: "c-general", body: `Arrivals chart: ${CHART_URL}` });

  const docs = await cardOf(session, "m-link");
  assert.match(docs, /Release notes 0\.5/);
  assert.match(docs, /Velmo Docs/);
  const card = await cardOf(session, chart.id);
  assert.match(card, /Arrivals this week/);
  assert.match(card, /Port office/);
  await session.waitFor(
    "const img = document.querySelector(`#msg-${arguments[0]} .bv-unfurl-hero img`); return !!img && img.complete && img.naturalWidth === 240;",
    { args: [chart.id] },
  );
  await screenshotBothGrounds(session, "link-preview.png");
});

test("A link typed in the composer shows its preview until it is removed", async () => {
  const { session } = ctx;
  await typeDraft(session, `Have a look ${CHART_URL} `);
  await session.waitFor("return document.querySelector('.bv-main [role=group][aria-label=\"Link preview\"]')?.textContent.includes('Arrivals this week')");
  await screenshotBothGrounds(session, "link-preview-composer.png");
  await session.click(await session.find(".bv-main button[aria-label='Remove the preview']"));
  await session.waitFor("return !document.querySelector('.bv-main [role=group][aria-label=\"Link preview\"]')");
});

test("The Files and links tab shows tiles and compact link cards", async () => {
  const { session, devserver } = ctx;
  // A card whose picture the site no longer has: the compact card hides it.
  const image = await httpsPicture(ctx);
  await devserver.control("/link-previews", {
    url: GONE_URL,
    preview: { siteName: "Harbour Charts", title: "Tides last winter", description: "The chart was taken down.", image: new URL("/gone/tides.png", image).href },
  });
  await as(devserver, "u-ben", "post", { channelId: "c-general", body: `Old tides: ${GONE_URL}` });
  await sendFile(devserver, "u-ben", { name: "buoy.png", bytes: PNG, contentType: "image/png" });
  const pdf = await sendFile(devserver, "u-ben", { name: "minutes-q3.pdf", bytes: onePagePdf(), contentType: "application/pdf" });
  await sendFile(devserver, "u-ben", { name: "harbour-log.txt", bytes: Buffer.from("line 1 of the harbour log\n"), contentType: "text/plain" });
  await sendFile(devserver, "u-ben", { name: "launch-rehearsal.webm", bytes: COLOUR_BARS_WEBM, contentType: "video/webm" });
  await sendFile(devserver, "u-ben", { name: "old-ferry.mkv", bytes: Buffer.from("not really a film"), contentType: "video/x-matroska" });
  const broken = await sendFile(devserver, "u-ben", { name: "cut-short.mp4", bytes: Buffer.from("not really a film"), contentType: "video/mp4" });
  await session.waitFor("return !!document.getElementById(arguments[0])", { args: [`msg-${broken.id}`], timeout: 30000 });
  await session.click(await session.findXPath("//button[@role='tab'][contains(normalize-space(),'Files and links')]"));
  const tile = (name) => `[...document.querySelectorAll('.bv-tile')].find((t) => t.querySelector('.bv-tile-name')?.textContent === ${JSON.stringify(name)})`;
  await session.waitFor(
    "const tiles = [...document.querySelectorAll('.bv-tile-name')].map((n) => n.textContent); return ['buoy.png', 'minutes-q3.pdf', 'harbour-log.txt', 'launch-rehearsal.webm', 'old-ferry.mkv', 'cut-short.mp4'].every((n) => tiles.includes(n));",
  );
  await session.waitFor("return [...document.querySelectorAll('.bv-tile img')].every((img) => img.complete && img.naturalWidth > 0)");
  // The video's tile shows a frame of it; one that cannot play shows its kind's icon, not an empty box.
  await session.waitFor(`const v = ${tile("launch-rehearsal.webm")}?.querySelector('video'); return !!v && v.readyState >= 2 && v.videoWidth === 320;`);
  for (const name of ["old-ferry.mkv", "cut-short.mp4"])
    await session.waitFor(`const t = ${tile(name)}; return !!t && !t.querySelector('video') && !!t.querySelector('.bv-tile-thumb svg');`);
  await screenshotBothGrounds(session, "files-tab-tiles.png");
  await session.click(await session.findXPath("//button[@role='radio'][contains(normalize-space(),'Links')]"));
  await session.waitFor(
    "const items = [...document.querySelectorAll('.bv-linklist-item')].map((l) => l.textContent); return ['Release notes 0.5', 'Arrivals this week', 'Tides last winter'].every((n) => items.some((t) => t.includes(n)));",
  );
  // Every picture left on a card loaded: the one that failed is gone, not a broken-image mark.
  await session.waitFor(
    "const gone = [...document.querySelectorAll('.bv-linklist-item')].find((l) => l.textContent.includes('Tides last winter')); return !gone.querySelector('img') && [...document.querySelectorAll('.bv-linklist-item img.bv-unfurl-thumb')].every((img) => img.complete && img.naturalWidth > 0);",
  );
  await screenshotBothGrounds(session, "files-tab-links.png");
});
