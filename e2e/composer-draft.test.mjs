// An unsent draft survives a restart of the program: typed in one
// conversation of the real view, kept in the local cache, found again with
// the caret at its end.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { openRow, stored } from "./chat-journey.mjs";
import { openConversation, startComposerChat } from "./composer-page.mjs";
import { waitUntil } from "./harness.mjs";

let page;

before(async () => {
  page = await startComposerChat();
});

after(async () => {
  await page?.stop();
});

const placeholder = () => page.session.execute(`return document.querySelector(".bv-composer-input").dataset.placeholder;`);

test("a draft typed in #design is there after a restart, caret at its end", { timeout: 180000 }, async () => {
  const field = await openConversation(page, "c-design");
  assert.equal(await placeholder(), "Message #design");
  await page.session.type(field, "half a thought");
  await waitUntil(async () => (await stored(page.session, "u-ana:ws-harbour:drafts"))?.includes("half a thought"), {
    what: "the draft in the local cache",
  });

  await page.restart();
  await openConversation(page, "c-general");
  assert.equal(await page.session.execute(`return document.querySelector(".bv-composer-input").textContent;`), "");
  // Opened from the sidebar, not clicked into: the field takes the focus and puts the caret itself.
  await openRow(page.session, "c-design");
  const restored = await page.session.waitFor(`
    const field = document.querySelector(".bv-composer-input");
    const sel = getSelection();
    if (field.dataset.placeholder !== "Message #design") return false;
    if (field.textContent !== "half a thought" || document.activeElement !== field || !sel.isCollapsed) return false;
    const range = document.createRange();
    range.selectNodeContents(field);
    range.setEnd(sel.anchorNode, sel.anchorOffset);
    return { caret: range.toString().length };`);
  assert.deepEqual(restored, { caret: "half a thought".length });
  await page.session.screenshot("draft-restored.png");
});
