// Channel commands and new messages in the real program as Ana: /invite and
// /leave open their dialogs from the composer; New message opens the DM with
// Ben she has, makes a group of Chloé, Dev and Eli, and opens her notes when
// she picks only herself.
import assert from "node:assert/strict";
import { test } from "node:test";

import { CHAT, composerField, openRow, requests, rows, withChat } from "./chat-journey.mjs";
import { dialogGone, settled, xpathShown } from "./dialog-steps.mjs";

let devserver, driver, session;
withChat((started) => ({ devserver, driver, session } = started));

/** Types a command into the open conversation's composer and runs it with Enter from its list. */
async function runCommand(name) {
  const field = await composerField(session);
  await session.click(field);
  await session.type(field, `/${name}`);
  await session.waitFor(
    `const names = [...document.querySelectorAll("[role=listbox][aria-label=Commands] .bv-command-name")].map((n) => n.textContent);
     return names[0] === arguments[0];`,
    { args: [`/${name}`] },
  );
  await session.chord("Enter");
}

test("/invite opens the details with the people picker; /leave asks first", async () => {
  await openRow(session, "c-design");
  await runCommand("invite");
  await session.waitFor("return !!document.querySelector('[data-slot=dialog-content][data-kind=details] .bv-people-picker')");
  const title = await session.execute("return document.querySelector('[data-slot=dialog-content] h2')?.textContent");
  assert.equal(title, "#design");
  await session.chord("Escape");
  await dialogGone(session);

  await runCommand("leave");
  await session.waitFor("return document.querySelector('[role=alertdialog]')?.textContent.includes('Leave #design?')");
  await session.waitForDialog();
  await session.clickButton("Cancel", 20000, "//*[@role='alertdialog']");
  await session.waitFor("return !document.querySelector('[role=alertdialog]')");
  await session.chord("Escape");
  await dialogGone(session);
  // Nothing was sent: neither a message nor a leave.
  const sent = (await requests(devserver, `${CHAT}/channels/c-design/`)).filter((e) => e.method === "POST");
  assert.deepEqual(sent, []);
  assert.ok((await rows(session)).some((r) => r.id === "c-design"));
});

/** Opens New message, picks these people by name and opens the conversation. */
async function newMessage(names) {
  await settled(async () => session.click(await session.find('button.bv-rail-round[aria-label="New message"]')));
  await session.waitFor("return !!document.querySelector('[data-slot=dialog-content][data-kind=dm] .bv-person-row')");
  // A click while the dialog still moves in lands beside the row it aimed at.
  await session.waitForDialog("dialog");
  for (const name of names) {
    // Types over what the search holds, as a user erases it first.
    const search = await session.find('[data-kind=dm] input[aria-label="Search people"]');
    await settled(() => session.type(search, "\uE003".repeat(12) + name.split(" ")[0]));
    const row = `//label[contains(@class,'bv-person-row')][.//b[normalize-space()=${JSON.stringify(name)}]]`;
    // The rows settle once the search's answer has come: only its matches remain.
    await session
      .waitFor(
        `const names = [...document.querySelectorAll('[data-kind=dm] .bv-person-row b')].map((b) => b.textContent);
         return names.includes(arguments[0]) && names.every((n) => n.includes(arguments[1]));`,
        { args: [name, name.split(" ")[0]] },
      )
      .catch(async (e) => {
        await session.screenshot("e2e-new-message-failed.png");
        const shown = await session.execute("return document.querySelector('[data-kind=dm]')?.textContent");
        throw new Error(`${name} not offered; the dialog shows: ${shown}; ${e.message}`);
      });
    await settled(async () => session.click(await session.findXPath(row)));
    await xpathShown(session, `${row}//*[@role='checkbox'][@data-state='checked']`);
  }
  const was = await session.execute("return document.querySelector('.bv-main')?.dataset.conversation ?? null");
  await session.clickButton("Open conversation");
  await dialogGone(session);
  return session
    .waitFor("const now = document.querySelector('.bv-main')?.dataset.conversation; return now && now !== arguments[0] ? now : null", {
      args: [was],
    })
    .catch(async (e) => {
      await session.screenshot("e2e-new-message-failed.png");
      const now = await session.execute("return document.querySelector('.bv-main')?.dataset.conversation ?? 'no main'");
      throw new Error(`${names.join(", ")}: still ${now} (was ${was}), posts ${JSON.stringify(await dmPosts())}; ${e.message}`);
    });
}

const dmPosts = async () => (await requests(devserver, `${CHAT}/dms`)).filter((e) => e.method === "POST").map((e) => e.body);

test("New message: Ben opens the DM there is; Chloé, Dev and Eli a new group; Ana alone her notes", async () => {
  assert.equal(await newMessage(["Ben Okafor"]), "d-ana-ben");

  const before = new Set((await rows(session)).map((r) => r.id));
  const group = await newMessage(["Chloé Martin", "Dev Patel", "Eli Novak"]);
  assert.ok(!before.has(group), `${group} is new`);
  await session.waitFor("return !!document.querySelector('.bv-sidebar .bv-row[data-conversation=\"' + arguments[0] + '\"]')", { args: [group] });

  assert.equal(await newMessage(["Ana Lindqvist"]), "d-ana");
  assert.deepEqual(await dmPosts(), [{ userIds: ["u-ben"] }, { userIds: ["u-chloe", "u-dev", "u-eli"] }, { userIds: ["u-ana"] }]);
});
