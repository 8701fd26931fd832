// Editing in the rich text field in the real web view, on a test page that
// the program serves on its own origin (never from its asset table): markup
// formats and reverts as its marks are typed and deleted with the caret
// kept, a picture goes with one Backspace, Shift+Enter makes a line while
// Enter sends, code fences, and formatted paste arriving as plain text.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startTestPage, testPageUrl } from "./test-page.mjs";

const ENTRY = "conversation/input/demo/index.html";

// WebDriver's key codes; a modifier stays down in one send until sent again.
const KEY = {
  backspace: "\uE003",
  enter: "\uE007",
  shift: "\uE008",
  control: "\uE009",
  end: "\uE010",
  left: "\uE012",
  down: "\uE015",
};

let app, session;

before(async () => {
  app = await startTestPage(ENTRY);
  session = app.session;
});

after(async () => {
  await app?.stop();
});

/** Opens the page afresh and gives its field, focused by a click. */
async function openField(query = "") {
  await session.call("POST", "/url", { url: testPageUrl(ENTRY, query) });
  await session.waitFor(`return !!document.querySelector(".bv-rich-input");`, { timeout: 30000 });
  const field = await session.find(".bv-rich-input");
  await session.click(field);
  return field;
}

const status = () => session.execute(`return { ...document.querySelector(".bv-ri-status").dataset };`);

/** Waits until the page shows this value (and caret, when given). */
async function expectState(value, caret) {
  try {
    return await session.waitFor(
      `const s = document.querySelector(".bv-ri-status").dataset;
       return s.value === arguments[0] && (arguments[1] === null || s.caret === arguments[1]) ? { ...s } : false;`,
      { args: [value, caret === undefined ? null : String(caret)], timeout: 5000 },
    );
  } catch {
    assert.deepEqual(await status(), { ...(await status()), value, ...(caret === undefined ? {} : { caret: String(caret) }) });
  }
}

/** What the field holds, in short: runs as <b>…</b>, pictures as (token), the tail break as ⏎; anything else by tag. */
const fieldShape = () =>
  session.execute(`
    const shape = (node) => [...node.childNodes].map((c) => {
      if (c.nodeType === 3) return c.data;
      if (c.hasAttribute("data-mark")) return "{" + shape(c) + "}";
      if (c.dataset.fmt) return "<" + c.dataset.fmt + ">" + shape(c) + "</" + c.dataset.fmt + ">";
      if (c.matches("img.bv-ce-emoji")) return "(" + c.dataset.code + ")";
      if (c.matches("br[data-tail]")) return "⏎";
      return "?" + c.tagName.toLowerCase();
    }).join("");
    return shape(document.querySelector(".bv-rich-input"));`);

/** Presses keys wherever the focus is, as a person would, without moving it. */
async function chord(...keys) {
  const actions = [...keys.map((value) => ({ type: "keyDown", value })), ...keys.reverse().map((value) => ({ type: "keyUp", value }))];
  await session.call("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  await session.call("DELETE", "/actions");
}

test("a bold run formats as its closing mark is typed and reverts when one is deleted, caret kept", async () => {
  const field = await openField();
  // Empty: the placeholder shows, with the caret in the field.
  assert.equal(await session.execute(`return document.querySelector(".bv-rich-input").hasAttribute("data-empty");`), true);
  await session.screenshot("richinput-empty.png");
  await session.type(field, "say *bold");
  await expectState("say *bold", 9);
  assert.equal(await fieldShape(), "say *bold");

  await session.type(field, "*");
  await expectState("say *bold*", 10);
  assert.equal(await fieldShape(), "say <b>{*}bold{*}</b>");

  // Plain typing after the run goes on as text, caret and all.
  await session.type(field, " now");
  await expectState("say *bold* now", 14);
  assert.equal(await fieldShape(), "say <b>{*}bold{*}</b> now");

  // Behind the closing mark, delete it: the run is text again, the caret where it was.
  await session.type(field, KEY.end + KEY.left.repeat(4));
  await expectState("say *bold* now", 10);
  await session.type(field, KEY.backspace);
  await expectState("say *bold now", 9);
  assert.equal(await fieldShape(), "say *bold now");
  await session.type(field, "X");
  await expectState("say *boldX now", 10);

  // Typed again, the mark formats the run once more.
  await session.type(field, KEY.backspace + "*");
  await expectState("say *bold* now", 10);
  assert.equal(await fieldShape(), "say <b>{*}bold{*}</b> now");
  // Italics need their "_" between non-letters; inside words it stays text.
  await session.type(field, KEY.end + " snake_case _it_");
  await expectState("say *bold* now snake_case _it_", 30);
  assert.equal(await fieldShape(), "say <b>{*}bold{*}</b> now snake_case <i>{_}it{_}</i>");
});

test("one Backspace after a picture removes its whole token; an unknown name stays text", async () => {
  const field = await openField();
  await session.type(field, "hi :bv-fire");
  await expectState("hi :bv-fire", 11);
  await session.type(field, ":");
  await expectState("hi :bv-fire:", 12);
  assert.equal(await fieldShape(), "hi (:bv-fire:)");
  await session.waitFor(`const img = document.querySelector(".bv-ce-emoji"); return img.complete && img.naturalWidth > 0;`);

  await session.type(field, KEY.backspace);
  await expectState("hi ", 3);
  assert.equal(await fieldShape(), "hi ");

  await session.type(field, ":bv-nosuch: :bv-lol: x");
  await expectState("hi :bv-nosuch: :bv-lol: x", 25);
  assert.equal(await fieldShape(), "hi :bv-nosuch: (:bv-lol:) x");
  // Behind the picture: one Backspace, the text on both sides stays.
  await session.type(field, KEY.left.repeat(2) + KEY.backspace);
  await expectState("hi :bv-nosuch:  x", 15);
  // Everything selected and deleted: an empty value, nothing left behind.
  await session.type(field, KEY.control + "a" + KEY.control + KEY.backspace);
  await expectState("", 0);
  assert.equal(await fieldShape(), "");
});

test("Shift+Enter makes a new line, Enter sends; three back-quotes make a code block", async () => {
  const field = await openField();
  await session.type(field, "one" + KEY.shift + KEY.enter + KEY.shift);
  await expectState("one\n", 4);
  assert.equal(await fieldShape(), "one\n⏎");
  await session.type(field, "two");
  await expectState("one\ntwo", 7);
  let s = await status();
  assert.equal(s.sent, "0");

  await session.type(field, KEY.enter);
  await expectState("", 0);
  s = await status();
  assert.equal(s.sent, "1");
  assert.equal(s.lastSent, "one\ntwo");
  assert.equal(await session.execute(`return document.querySelector(".bv-rich-input").hasAttribute("data-empty");`), true);

  await session.type(field, "``" + "`");
  await expectState("```\n\n```", 4);
  assert.equal(await fieldShape(), "<pre>{```}\n\n{```}</pre>");
  // Inside the block Enter makes lines; ArrowDown on its last line leaves it.
  await session.type(field, "let a;" + KEY.enter + "a++;");
  await expectState("```\nlet a;\na++;\n```", 15);
  await session.type(field, KEY.down);
  await expectState("```\nlet a;\na++;\n```\n", 20);
  await session.type(field, "done");
  await expectState("```\nlet a;\na++;\n```\ndone", 24);
  assert.equal(await fieldShape(), "<pre>{```}\nlet a;\na++;\n{```}</pre>\ndone");
  await session.screenshot("richinput-editing.png");
  await session.type(field, KEY.enter);
  await expectState("", 0);
  assert.equal((await status()).lastSent, "```\nlet a;\na++;\n```\ndone");
});

test("formatted content pasted from elsewhere arrives as plain text", async () => {
  const field = await openField();
  await session.type(field, "Pasted: ");
  await expectState("Pasted: ", 8);
  // Copy the formatted sample as a person would: selected, then Ctrl+C.
  await session.execute(`
    const source = document.querySelector(".bv-ri-source");
    source.focus();
    getSelection().selectAllChildren(source);`);
  await chord(KEY.control, "c");
  await session.click(field);
  await session.type(field, KEY.end);
  await expectState("Pasted: ", 8);
  await chord(KEY.control, "v");
  const expected = "Pasted: Bold and italic with a link";
  const shown = await session.waitFor(
    `const v = document.querySelector(".bv-ri-status").dataset.value; return v !== "Pasted: " ? v : false;`,
  );
  assert.equal(shown.trimEnd(), expected);
  const shape = await fieldShape();
  assert.ok(!shape.includes("?"), `only the field's own elements: ${shape}`);
  assert.equal(shape.replace("⏎", "").trimEnd(), expected);
});

test("the field in both palettes", async () => {
  const sample = "Ship *it* today, _carefully_ ~maybe~ with `make test` :bv-fire:\n```\nmake test\n```\n- done";
  for (const palette of ["dark", "light"]) {
    await openField(`?palette=${palette}&value=${encodeURIComponent(sample)}`);
    assert.equal(
      await fieldShape(),
      "Ship <b>{*}it{*}</b> today, <i>{_}carefully{_}</i> <s>{~}maybe{~}</s> with <code>{`}make test{`}</code> (:bv-fire:)\n<pre>{```}\nmake test\n{```}</pre>\n- done",
    );
    await session.waitFor(`const img = document.querySelector(".bv-ce-emoji"); return img.complete && img.naturalWidth > 0;`);
    await session.screenshot(`richinput-${palette}.png`);
  }
});
