// The time helpers and the calculator in the real web view, under the page's
// own policy (no 'unsafe-eval') and the program started in Stockholm: the
// unit tests' case tables run again on the test page, whose zone data and
// Intl are WebKit's rather than Node's.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startTestPage, testPageUrl } from "./test-page.mjs";

const ENTRY = "shell/demo/index.html";
let app;

before(async () => {
  app = await startTestPage(ENTRY, { env: { TZ: "Europe/Stockholm" } });
});

after(() => app?.stop());

test("every time and sum case agrees in the web view, where text cannot become code", async () => {
  const s = app.session;
  await s.call("POST", "/url", { url: testPageUrl(ENTRY) });
  const status = await s.waitFor("const st = document.querySelector('.bv-helpers-status'); return st && { ...st.dataset };", { timeout: 60000 });
  const differing = await s.execute(
    "return [...document.querySelectorAll('tr[data-case]:not([data-ok])')].map((r) => r.dataset.case + ': ' + r.querySelector('[data-got]').dataset.got);",
  );
  assert.deepEqual(differing, []);
  assert.equal(status.failed, "0");
  assert.equal(status.zone, "Europe/Stockholm");
  assert.ok(Number(status.total) > 60, status.total);
  // The calculator above ran under a policy that refuses eval: it never needed it.
  const evaluated = await s.execute("try { return String(eval('6 * 7')); } catch (e) { return e.name; }");
  assert.equal(evaluated, "EvalError");
  await s.screenshot("helpers-webview.png");
});
