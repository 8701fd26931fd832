// Message texts with markup through the real conversation view: bold, a
// link, a code block with its copy button and a mention render; a hostile
// text shows as the text it is.
import assert from "node:assert/strict";
import { test } from "node:test";

import { CHAT, WINDOW_SIZES, as, screenshotBothGrounds, sizeWindow } from "./chat-journey.mjs";
import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation();

const FORMATTED = "The *release notes* are up at https://example.com/notes, <@u-ana>:\n```\nmake build\nmake test\n```";
const HOSTILE = `<img src=x onerror="document.title='pwned'"><script>document.title='pwned'</script> & "quotes" <b>not bold</b>`;

test("a message with markup renders bold, its link, a code block with Copy code and the mention", async () => {
  const { session, devserver } = ctx;
  const posted = await as(devserver, "u-ben", "post", { channelId: "c-general", body: FORMATTED });
  const row = `msg-${posted.id}`;
  const shown = await session.waitFor(
    `const r = document.getElementById(arguments[0]); if (!r) return null;
     const body = r.querySelector('.bv-msg-body');
     return {
       bold: body.querySelector('strong')?.textContent,
       link: body.querySelector('a.bv-link')?.getAttribute('href'),
       code: body.querySelector('pre')?.textContent,
       copy: !!body.querySelector('[role=button][aria-label="Copy code"]'),
       mention: body.querySelector('.bv-mention')?.textContent,
       mine: body.querySelector('.bv-mention')?.hasAttribute('data-me'),
     };`,
    { args: [row] },
  );
  assert.equal(shown.bold, "release notes");
  assert.equal(shown.link, "https://example.com/notes");
  assert.match(shown.code, /make build\s*\n?make test/);
  assert.ok(shown.copy);
  assert.equal(shown.mention, "@Ana Lindqvist");
  assert.ok(shown.mine, "a mention of the user is marked as theirs");
  await session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [row]);
  await session.click(await session.find(`#${row} [aria-label="Copy code"]`));
  await session.waitFor("return document.querySelector('#' + arguments[0] + ' [aria-label=\"Copy code\"]').hasAttribute('data-done')", { args: [row] });
  await screenshotBothGrounds(session, "e2e-messages-markup.png");
});

test("a message of custom emoji alone shows them large; beside words they keep the text's size", async () => {
  const { session, devserver } = ctx;
  const alone = await as(devserver, "u-ben", "post", { channelId: "c-general", body: ":bv-fire: :bv-rocket:" });
  const beside = await as(devserver, "u-ben", "post", { channelId: "c-general", body: "Shipped :bv-fire:" });
  // The boxes of a row's custom emoji as drawn, once their pictures have loaded.
  const drawn = (id) =>
    session.waitFor(
      `const e = [...document.querySelectorAll('#' + arguments[0] + ' .bv-msg-body .bv-brask-emoji')];
       return e.length > 0 && e.every((x) => x.querySelector('img')?.complete) &&
         e.map((x) => { const r = x.getBoundingClientRect(); return [Math.round(r.width), Math.round(r.height)]; });`,
      { args: [`msg-${id}`] },
    );
  for (const [width, height] of WINDOW_SIZES) {
    await sizeWindow(session, width, height);
    await session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'center' }); document.activeElement?.blur(); return true;", [`msg-${alone.id}`]);
    // The pointer rests on the header, so no row shows its action bar over the emoji.
    await session.again(async () => session.hover(await session.find(".bv-conv-name")));
    assert.deepEqual(await drawn(alone.id), [
      [56, 56],
      [56, 56],
    ]);
    assert.deepEqual(await drawn(beside.id), [[22, 22]]);
    const body = await session.execute("return document.querySelector('#' + arguments[0] + ' .bv-msg-body').getBoundingClientRect().height", [`msg-${alone.id}`]);
    assert.ok(body >= 56, `the body holds its emoji (${body} px)`);
    await screenshotBothGrounds(session, `e2e-messages-jumbo-${width}x${height}.png`);
  }
  await sizeWindow(session, ...WINDOW_SIZES[0]);
});

test("a hostile text shows as written and runs nothing", async () => {
  const { session, devserver } = ctx;
  const title = await session.execute("return document.title");
  const posted = await as(devserver, "u-ben", "post", { channelId: "c-general", body: HOSTILE });
  const body = await session.waitFor(
    `const b = document.querySelector('#' + arguments[0] + ' .bv-msg-body');
     return b && { text: b.textContent, elements: b.querySelectorAll('img, script, b').length };`,
    { args: [`msg-${posted.id}`] },
  );
  assert.ok(body.text.includes(HOSTILE), body.text);
  assert.equal(body.elements, 0);
  await session.executeAsync("setTimeout(done, 500);");
  assert.equal(await session.execute("return document.title"), title);
});

test("a message typed in the composer goes out and shows at the bottom of the list", async () => {
  const { session, devserver } = ctx;
  const field = await session.find(".bv-main .bv-composer-input");
  await session.type(field, "Sent from the *composer*");
  await session.chord("Enter");
  const sent = await session.waitFor(
    `const box = document.querySelector('.bv-messages');
     const rows = [...box.querySelectorAll('.bv-msg')];
     const last = rows[rows.length - 1];
     return last && last.textContent.includes('Sent from the') && !last.hasAttribute('data-pending')
       ? { bold: last.querySelector('.bv-msg-body strong')?.textContent, gap: box.scrollHeight - box.scrollTop - box.clientHeight }
       : null;`,
  );
  assert.equal(sent.bold, "composer");
  assert.ok(sent.gap < 80, `the list follows the bottom (${sent.gap} px above it)`);
  const posts = await devserver.control(`/requests?prefix=${encodeURIComponent(`${CHAT}/channels/c-general/messages`)}`);
  assert.ok(posts.some((r) => r.method === "POST"), "the message went to the service");
});
