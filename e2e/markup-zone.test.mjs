// The program under a process zone that the system does not know: its page
// comes up and the display formats still answer.
import { after, before, test } from "node:test";

import { assertFormats } from "./markup-formats.mjs";
import { shownFormats, startMarkupPage } from "./markup-page.mjs";

let app;

before(async () => {
  app = await startMarkupPage({ env: { TZ: "Nowhere/Unknown_Zone" } });
});

after(() => app?.stop());

test("with a zone the system does not know, the program comes up and the formats still answer", async () => {
  const s = app.session;
  // The program's own page first: its root renders something.
  await s.waitFor("return document.readyState === 'complete' && !!document.querySelector('#root > *');", { timeout: 30000 });
  const f = await shownFormats(s);
  assertFormats(f);
  console.log(`zone in the web view: ${f.zone}`);
});
