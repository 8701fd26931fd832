// Reminders in the real program against the seeded stand-in: one set from a
// message's menu ("In 20 minutes"), one through "Custom…" and the pick-a-time
// dialog; both listed on top of Saved; the stand-in's clock fires the first,
// whose toast shows while the list drops it by itself; the other cancelled.
process.env.TZ = "Europe/Stockholm";

import assert from "node:assert/strict";
import { test } from "node:test";

import { CHAT, clickPastToasts, dismissToasts, requests, screenshotBothGrounds, toastShown } from "./chat-journey.mjs";
import { openMenu, withConversation } from "./messages-journey.mjs";

const ctx = withConversation({ channelId: "c-general", waitFor: "msg-m-link" });

const later = (minutes) => new Date(Date.now() + minutes * 60_000).toISOString();

/**
 * Opens "Remind me about this" in a row's menu and picks the first item or
 * the last ("Custom…") from the keyboard: a pointer jumping from the submenu's
 * trigger to an item may leave the submenu closed before it arrives.
 */
async function remind(session, id, last = false) {
  await openMenu(session, id);
  await session.click(await session.findXPath("//*[@role='menuitem'][contains(normalize-space(),'Remind me about this')]"));
  await session.waitFor("return [...document.querySelectorAll('[role=menuitem]')].some((i) => i.textContent === 'Custom…');");
  await session.chord("ArrowRight");
  if (last) await session.chord("\uE010"); // End
  const want = last ? "Custom…" : "In 20 minutes";
  await session.waitFor("return document.activeElement?.getAttribute('role') === 'menuitem' && document.activeElement.textContent === arguments[0];", {
    args: [want],
  });
  await session.chord("Enter");
}

/** The reminders on top of the Saved pane, as their texts. */
const listed = (session) =>
  session.execute("return [...document.querySelectorAll('.bv-pane[data-kind=saved] .bv-reminders li')].map((li) => li.textContent);");

test("a reminder from the menu and one at a custom time, both on top of Saved", async () => {
  const { session } = ctx;
  await remind(session, "m-standup");
  await toastShown(session, "I'll remind you ");

  await remind(session, "m-link", true);
  await session.waitForDialog("dialog");
  const title = await session.execute("return document.querySelector('[role=dialog] h2')?.textContent;");
  assert.equal(title, "Remind me about this");
  // The half hour after the offered one: the offered one may lie less than a minute ahead.
  const offered = await session.execute("return document.querySelector('[role=dialog] [role=combobox]').textContent;");
  await session.click(await session.find("[role=dialog] [role=combobox]"));
  const options = await session.waitFor("const o = [...document.querySelectorAll('[role=option]')].map((x) => x.textContent); return o.length === 48 && o;");
  const next = options[options.indexOf(offered) + 1];
  if (next) await session.click(await session.findXPath(`//*[@role='option'][normalize-space()=${JSON.stringify(next)}]`));
  else await session.chord("Escape");
  await session.waitFor("return !document.querySelector('[role=listbox]');");
  await session.clickButton("Set reminder", 20000, "//*[@role='dialog']");
  await session.waitFor("return !document.querySelector('[role=dialog]');");
  await toastShown(session, "I'll remind you ");
  const set = (await requests(ctx.devserver, `${CHAT}/messages/`)).filter((r) => r.path.endsWith("/reminder"));
  assert.deepEqual(
    set.map((r) => [r.method, r.path.split("/").at(-2), r.status]),
    [
      ["POST", "m-standup", 200],
      ["POST", "m-link", 200],
    ],
  );

  await dismissToasts(session);
  await clickPastToasts(session, () => session.findXPath("//button[contains(@class,'bv-row-top')][.//*[normalize-space()='Saved']]"));
  const shown = await session.waitFor(
    "const l = [...document.querySelectorAll('.bv-pane[data-kind=saved] .bv-reminders li')].map((li) => li.textContent); return l.length === 2 && l;",
  );
  assert.ok(shown.some((t) => t.includes("Stand-up moves to 09:30")), JSON.stringify(shown));
  assert.ok(shown.some((t) => t.includes("Release notes draft")), JSON.stringify(shown));
  await screenshotBothGrounds(session, "e2e-saved-reminders.png");
});

test("the clock fires one: its toast shows and Saved drops it by itself", async () => {
  const { session } = ctx;
  const done = await ctx.devserver.control("/tick", { at: later(21) });
  assert.equal(done.reminded.length, 1);
  await toastShown(session, "Reminder · Ben Okafor: Stand-up moves to 09:30");
  await session.waitFor(
    "const l = [...document.querySelectorAll('.bv-pane[data-kind=saved] .bv-reminders li')]; return l.length === 1 && l[0].textContent.includes('Release notes draft');",
  );
});

test("Cancel reminder takes the other away", async () => {
  const { session } = ctx;
  const cancel = ".bv-pane[data-kind=saved] .bv-reminders button[aria-label='Cancel reminder']";
  // The list loads again after the fired reminder; its button is there once it has.
  await session.waitFor("return !!document.querySelector(arguments[0])", { args: [cancel] });
  await dismissToasts(session);
  await clickPastToasts(session, () => session.find(cancel));
  await toastShown(session, "Reminder cancelled");
  await session.waitFor("return !document.querySelector('.bv-pane[data-kind=saved] .bv-reminders');");
  assert.deepEqual(await listed(session), []);
  const gone = (await requests(ctx.devserver, `${CHAT}/reminders/`)).filter((r) => r.method === "DELETE");
  assert.deepEqual(
    gone.map((r) => r.status),
    [200],
  );
});

test("a reminder set while Saved is open is listed there at once", async () => {
  const { session } = ctx;
  await session.waitFor("return !!document.querySelector('.bv-pane[data-kind=saved]') && !document.querySelector('.bv-pane[data-kind=saved] .bv-reminders');");
  await dismissToasts(session);
  await remind(session, "m-standup");
  await toastShown(session, "I'll remind you ");
  const shown = await session.waitFor(
    "const l = [...document.querySelectorAll('.bv-pane[data-kind=saved] .bv-reminders li')].map((li) => li.textContent); return l.length === 1 && l;",
  );
  assert.match(shown[0], /Stand-up moves to 09:30/);
});
