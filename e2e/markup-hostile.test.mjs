// Hostile message texts in the real web view: script and markup payloads,
// URLs with quotes and angle brackets, entities, bidirectional controls and
// 25,000-unit runs of markup characters, rendered on the markup test page.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { openView, startMarkupPage } from "./markup-page.mjs";

let app, session;

before(async () => {
  app = await startMarkupPage();
  session = app.session;
});

after(() => app?.stop());

test("the hostile table runs no payload and shows every text as written", async () => {
  const status = await openView(session, "hostile");
  // An image error or a load handler would have fired by now.
  await session.executeAsync("setTimeout(done, 1000);");
  const later = await session.execute("return { ...document.querySelector('.bv-markup-status').dataset };");
  assert.equal(later.payload, "none");
  assert.equal(status.stray, "none");
  assert.equal(status.asWritten, "all");
  const hrefs = await session.execute(`return [...document.querySelectorAll(".bv-markup-text a")].map((a) => a.getAttribute("href"));`);
  assert.ok(hrefs.length > 0);
  for (const href of hrefs) assert.match(href, /^https?:\/\/[^\s<>]*$/i);
  const runs = await session.execute(`return document.querySelectorAll('[data-case^="run-"] .bv-markup-text').length;`);
  assert.equal(runs, 16);
  await session.screenshot("markup-hostile.png");
});
