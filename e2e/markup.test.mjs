// Message text in the real web view: the markup tables rendered on a test
// page that the program serves on its own origin (never from its asset
// table), link opening and code copying, and the display formats, also when
// the process's zone is one the system does not know.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { buildTestPage } from "./gallery-site.mjs";
import { Driver, installFakeBrowser } from "./harness.mjs";

const ENTRY = "conversation/markup/demo/index.html";
const pageUrl = (query) => `app://localhost/_test/${ENTRY}${query}`;

let page, driver, session, browser;

before(async () => {
  browser = installFakeBrowser();
  const started = await Promise.allSettled([buildTestPage(ENTRY, { base: "/_test/", publicDir: false }), Driver.start()]);
  [page, driver] = started.map((s) => s.value);
  const failed = started.find((s) => s.status === "rejected");
  if (failed) throw failed.reason;
  session = await driver.session([`--test-pages=${page.outDir}`]);
});

after(async () => {
  await session?.close();
  driver?.stop();
  await page?.remove();
});

/** Opens a view of the page and waits until its checks have run. */
async function openView(view, s = session) {
  await s.call("POST", "/url", { url: pageUrl(`?view=${view}`) });
  return s.waitFor(
    `const st = document.querySelector(".bv-markup-status");
     return st && st.closest("[data-view]").dataset.view === arguments[0] && st.dataset.stray !== "pending"
       ? { ...st.dataset } : false;`,
    { args: [view], timeout: 30000 },
  );
}

const rowText = (name) => session.execute(`return document.querySelector('[data-case="${name}"] .bv-markup-text').textContent;`);

test("the tricky table renders with only the allowed markup, and its custom emoji animate", async () => {
  const status = await openView("tricky");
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
  await session.call("POST", "/url", { url: pageUrl("?view=tricky&palette=light") });
  await session.waitFor(`return document.documentElement.dataset.theme === "light" && !!document.querySelector(".bv-markup-row");`);
  await session.screenshot("markup-tricky-light.png");
});

test("the hostile table runs no payload and shows every text as written", async () => {
  const status = await openView("hostile");
  // An image error or a load handler would have fired by now.
  await session.executeAsync("setTimeout(done, 1000);");
  const after = await session.execute("return { ...document.querySelector('.bv-markup-status').dataset };");
  assert.equal(after.payload, "none");
  assert.equal(status.stray, "none");
  assert.equal(status.asWritten, "all");
  const hrefs = await session.execute(`return [...document.querySelectorAll(".bv-markup-text a")].map((a) => a.getAttribute("href"));`);
  assert.ok(hrefs.length > 0);
  for (const href of hrefs) assert.match(href, /^https?:\/\/[^\s<>]*$/i);
  const runs = await session.execute(`return document.querySelectorAll('[data-case^="run-"] .bv-markup-text').length;`);
  assert.equal(runs, 16);
  await session.screenshot("markup-hostile.png");
});

test("a clicked link opens in the system browser and the page stays; code copies", async () => {
  await openView("tricky");
  const before = await session.url();
  await session.click(await session.find('[data-case="link"] a.bv-link'));
  assert.equal(await browser.next(), "https://www.example.com/a/b?x=1&y=2");
  assert.equal(await session.url(), before);
  await session.click(await session.find('[data-case="fences"] .bv-pre-copy'));
  await session.waitFor(`return document.querySelector('[data-case="fences"] .bv-pre-copy').hasAttribute("data-done");`);
  // A message link hands both ids over, so another workspace can be told apart.
  const buttons = await session.call("POST", "/elements", {
    using: "css selector",
    value: '[data-case="message-links"] button.bv-msg-link',
  });
  await session.click(Object.values(buttons[1])[0]);
  await session.waitFor(`return document.querySelector(".bv-markup-status").dataset.action === "message m-3 in ws-other";`);
  assert.equal(await session.url(), before);
});

/** The formats as the page shows them. */
async function formats(s) {
  await openView("functions", s);
  return s.execute(
    `return Object.fromEntries([...document.querySelectorAll(".bv-markup-row")].map((r) => [r.dataset.case, r.querySelector("[data-value]").dataset.value]));`,
  );
}

function assertFormats(f) {
  assert.match(f.formatTime, /^\d{1,2}:\d{2}\s[AP]M$/u, f.formatTime);
  assert.match(f.formatTimeShort, /^\d{1,2}:\d{2}$/, f.formatTimeShort);
  assert.match(f.formatTime24, /^\d{1,2}:\d{2}$/, f.formatTime24);
  assert.equal(f["dayLabel-today"], "Today");
  assert.match(f["dayLabel-week"], /^[A-Z][a-z]+day, [A-Z][a-z]+ \d{1,2}(st|nd|rd|th)(, \d{4})?$/, f["dayLabel-week"]);
  assert.equal(f.relativeTime, "5m ago");
  assert.equal(f.formatSize, "1023 B | 1.0 KB | 1.0 MB");
  assert.equal(f.shortLinkText, "example.com/a/…?x=…");
  assert.equal(f["zone-unknown"], '""');
  assert.match(f["zone-tokyo"], /^\d{2}:\d{2}$/);
  assert.equal(f.outgoing, "hi 🙂 👍 <@u-anam> help@channel.example");
  assert.equal(f.plain, "@Ana Lima @someone 🔥");
  assert.equal(f.link, '{"workspaceId":"ws-1","messageId":"m-2"}');
  for (const name of ["invalid-text", "invalid-nan", "invalid-past-range"]) assert.equal(f[name], '["","","",""]', name);
}

test("the formats answer in the web view's own Intl", async () => {
  const f = await formats(session);
  assertFormats(f);
  await session.screenshot("markup-functions.png");
});

test("with a zone the system does not know, the program comes up and the formats still answer", async () => {
  const odd = await Driver.start({ env: { TZ: "Nowhere/Unknown_Zone" } });
  const s = await odd.session([`--test-pages=${page.outDir}`]);
  try {
    // The program's own page first: its root renders something.
    await s.waitFor("return document.readyState === 'complete' && !!document.querySelector('#root > *');", { timeout: 30000 });
    const f = await formats(s);
    assertFormats(f);
    console.log(`zone in the web view: ${f.zone}`);
  } finally {
    await s.close();
    odd.stop();
  }
});
