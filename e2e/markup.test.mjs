// Message text in the real web view: the tricky table rendered on a test
// page that the program serves on its own origin (never from its asset
// table), link opening and code copying, and the display formats.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { installFakeBrowser } from "./harness.mjs";
import { markupPageUrl, openView, shownFormats, startMarkupPage } from "./markup-page.mjs";
import { assertFormats } from "./markup-formats.mjs";

let app, session, browser;

before(async () => {
  browser = installFakeBrowser();
  app = await startMarkupPage();
  session = app.session;
});

after(() => app?.stop());

const rowText = (name) => session.execute(`return document.querySelector('[data-case="${name}"] .bv-markup-text').textContent;`);

test("the tricky table renders with only the allowed markup, and its custom emoji animate", async () => {
  const status = await openView(session, "tricky");
  assert.equal(status.stray, "none");
  assert.equal(status.payload, "none");
  const shown = await session.execute(`
    const row = (n) => document.querySelector('[data-case="' + n + '"] .bv-markup-text');
    const texts = (n, css) => [...row(n).querySelectorAll(css)].map((e) => e.textContent);
    return {
      italic: texts("snake", "em"), bold: texts("snake", "strong"),
      nested: texts("nested", "strong > em > s"),
      links: [...row("link").querySelectorAll("a.bv-link")].map((a) => [a.getAttribute("href"), a.textContent]),
      code: texts("fences", ".bv-pre"),
      lists: [...row("lists").querySelectorAll("ol, ul")].map((l) => l.tagName + (l.getAttribute("start") ?? "") + ":" + l.children.length),
      mentions: [...row("mentions").querySelectorAll(".bv-mention")].map((m) => m.textContent + (m.hasAttribute("data-me") ? "*" : "")),
      channels: texts("channels", "button.bv-mention"),
      messageLinks: row("message-links").querySelectorAll("button.bv-msg-link").length,
      astral: texts("astral", "em, s"),
    };`);
  assert.deepEqual(shown, {
    italic: ["word"],
    bold: ["b and c"],
    nested: ["gone"],
    links: [
      ["https://www.example.com/a/b?x=1&y=2", "example.com/a/…?x=…"],
      ["https://example.org/x", "example.org/x"],
    ],
    code: ["const a = 1;"],
    lists: ["OL1:4", "UL:1", "OL1:1"],
    mentions: ["@Ana Lima", "@Mia Reader*", "@someone", "@here*", "@channel*", "@someone"],
    channels: ["#general", "#random", "#design"],
    messageLinks: 2,
    astral: ["🚀", "𝟘"],
  });
  assert.equal(await rowText("emoji"), "👍  :nosuch: :bv-nosuch: :bv-Fire:");
  // The custom emoji plays while visible: its live canvas has drawn.
  await session.waitFor(`return !!document.querySelector('[data-case="emoji"] .bv-brask-emoji-inline[data-playing]');`, {
    timeout: 30000,
  });
  await session.screenshot("markup-tricky.png");
  await session.call("POST", "/url", { url: markupPageUrl("?view=tricky&palette=light") });
  await session.waitFor(`return document.documentElement.dataset.theme === "light" && !!document.querySelector(".bv-markup-row");`);
  await session.screenshot("markup-tricky-light.png");
});

test("a clicked link opens in the system browser and the page stays; code copies", async () => {
  await openView(session, "tricky");
  const before = await session.url();
  await session.click(await session.find('[data-case="link"] a.bv-link'));
  assert.equal(await browser.next(), "https://www.example.com/a/b?x=1&y=2");
  assert.equal(await session.url(), before);
  await session.click(await session.find('[data-case="fences"] .bv-pre-copy'));
  // The button carries data-done for 1.2 s; the page's status line keeps that it did.
  await session.waitFor(`return document.querySelector(".bv-markup-status").dataset.copied === "yes";`);
  // A message link hands both ids over, so another workspace can be told apart.
  const buttons = await session.call("POST", "/elements", {
    using: "css selector",
    value: '[data-case="message-links"] button.bv-msg-link',
  });
  await session.click(Object.values(buttons[1])[0]);
  await session.waitFor(`return document.querySelector(".bv-markup-status").dataset.action === "message m-3 in ws-other";`);
  assert.equal(await session.url(), before);
});

test("the formats answer in the web view's own Intl", async () => {
  const f = await shownFormats(session);
  assertFormats(f);
  await session.screenshot("markup-functions.png");
});
