// An unsent draft survives a restart of the program: typed in one
// conversation, kept in the local cache, found again with the caret at its end.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { openConversation, startComposerPage } from "./composer-page.mjs";

let page;

before(async () => {
  page = await startComposerPage();
});

after(async () => {
  await page?.stop();
});

/** The drafts the page's local cache holds for Ana in the workspace. */
const storedDrafts = (session) =>
  session.executeAsync(`
    const open = indexedDB.open("velmo-cache");
    open.onerror = () => done(null);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("kv")) return done(null);
      const get = db.transaction("kv").objectStore("kv").get("u-ana:ws-harbour:drafts");
      get.onsuccess = () => done(JSON.stringify(get.result ?? null));
      get.onerror = () => done(null);
    };`);

test("a draft typed in #design is there after a restart, caret at its end", { timeout: 180000 }, async () => {
  const field = await openConversation(page, "c-general");
  await page.session.clickButton("#design");
  await page.session.waitFor(`return document.querySelector(".bv-composer-input").dataset.placeholder === "Message #design";`);
  await page.session.click(field);
  await page.session.type(field, "half a thought");
  const end = Date.now() + 10000;
  let stored;
  while (!(stored = await storedDrafts(page.session))?.includes("half a thought")) {
    assert.ok(Date.now() < end, `the draft never reached the local cache: ${stored}`);
    await new Promise((r) => setTimeout(r, 200));
  }

  await page.restart();
  await openConversation(page, "c-general");
  assert.equal(await page.session.execute(`return document.querySelector(".bv-composer-input").textContent;`), "");
  await page.session.clickButton("#design");
  const restored = await page.session.waitFor(`
    const field = document.querySelector(".bv-composer-input");
    const sel = getSelection();
    if (field.textContent !== "half a thought" || document.activeElement !== field || !sel.isCollapsed) return false;
    const range = document.createRange();
    range.selectNodeContents(field);
    range.setEnd(sel.anchorNode, sel.anchorOffset);
    return { caret: range.toString().length };`);
  assert.deepEqual(restored, { caret: "half a thought".length });
  await page.session.screenshot("draft-restored.png");
});
