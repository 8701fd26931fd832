// Search with its filters and the activity list, in the real program against
// the seeded stand-in: Ben's post found and narrowed, reversed custom days,
// "Clear the filters", a result opened; a mention and a reaction in Activity,
// whose rail badge clears as the view opens.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { CHAT, as, clickPastToasts, openChat, requests, screenshotBothGrounds, startChat } from "./chat-journey.mjs";
import { waitUntil } from "./harness.mjs";

let parts, session;
let post;

before(async () => {
  parts = await startChat();
  post = await as(parts.devserver, "u-ben", "post", { channelId: "c-general", body: "The release candidate is out, please try it" });
  session = await openChat(parts.driver);
});

after(async () => {
  await parts?.driver.stop();
  parts?.devserver.stop();
});

const FIND_PERSON = "input[aria-label='Find a person']";

/**
 * Picks a person in the search's From filter and waits until its button
 * names them. On a starved page the list can still be narrowing to the name
 * when it is clicked, and the click lands where the name was; or the list
 * closes before the click. Either way nobody is picked, so, as a person
 * would, the pick is made again until the button says it took.
 */
async function pickFrom(name) {
  const picked = `return [...document.querySelectorAll('.bv-filter-from button')].some((b) => b.textContent.trim().startsWith(arguments[0]));`;
  const names = "return [...document.querySelectorAll('.bv-filter-person b')].map((b) => b.textContent.trim()).join('|');";
  for (let tries = 0; ; tries++) {
    try {
      if (!(await session.execute(`return !!document.querySelector(${JSON.stringify(FIND_PERSON)});`))) {
        // The update's toast may sit over the pane's filter row.
        await clickPastToasts(session, () => session.find(".bv-filter-from button[title=From]"));
      }
      // The person list opens and fills a moment after the press.
      await session.again(async () => session.fill(await session.find(FIND_PERSON), name), 5000);
      // The list is done narrowing once it shows the name and stays as it is.
      let last = await session.waitFor(
        `const field = document.querySelector(${JSON.stringify(FIND_PERSON)});
         const names = [...document.querySelectorAll('.bv-filter-person b')].map((b) => b.textContent.trim());
         return field?.value === arguments[0] && names.some((n) => n.startsWith(arguments[0])) && names.join("|");`,
        { args: [name], timeout: 10000 },
      );
      for (;;) {
        await new Promise((r) => setTimeout(r, 300));
        const now = await session.execute(names);
        if (now === last) break;
        last = now;
      }
      await session.again(
        async () => session.click(await session.findXPath(`//button[contains(@class,'bv-filter-person')][.//b[starts-with(normalize-space(),'${name}')]]`)),
        5000,
      );
      await session.waitFor(picked, { args: [`From ${name}`], timeout: 10000 });
      return;
    } catch (e) {
      if (tries === 2) throw e;
    }
  }
}

const searchCalls = async () => (await requests(parts.devserver, `${CHAT}/search`)).map((r) => r.target);

test("search narrows by person and day, swaps reversed days, and clears its filters", async () => {
  const field = await session.find("input.bv-search-field");
  // On a starved page keys can arrive before the field takes them: as a
  // person would, type over what came out until the words are right, and
  // only then press Enter.
  const typed = "return document.querySelector('input.bv-search-field').value === 'release'";
  for (let tries = 0; ; tries++) {
    await session.click(field);
    await session.chord("Control", "a");
    await session.type(field, "release");
    try {
      await session.waitFor(typed, { timeout: 10000 });
      break;
    } catch (e) {
      if (tries === 2) throw e;
    }
  }
  await session.type(field, "\uE007");
  await session.waitFor(`return [...document.querySelectorAll('.bv-pane[data-kind=search] .bv-pane-item')].some((b) => b.textContent.includes('candidate'));`, { timeout: 60000 });

  await pickFrom("Ben");
  await session.execute(`const s = document.querySelector("select[aria-label=When]");
    s.value = "today"; s.dispatchEvent(new Event("change", { bubbles: true })); return true;`);
  await session.waitFor(`return document.querySelectorAll('.bv-pane[data-kind=search] .bv-pane-item').length > 0 && !document.body.textContent.includes('Narrowing');`, { timeout: 20000 });
  // The log keeps requests in the order they were answered, which need not
  // be the order they went out in: the calls are told apart by what they carry.
  // The results of the search before the day was chosen can still be on
  // show, so the wait is for the narrowed search's answer itself.
  const withDay = async () => (await searchCalls()).findLast((target) => /after=/.test(target));
  await waitUntil(withDay, { what: "the search narrowed to a day" });
  assert.match(await withDay(), /from=u-ben/);
  await screenshotBothGrounds(session, "e2e-search-filters.png");

  // Days chosen in reverse order go out swapped; days with nothing in them offer to clear.
  await session.execute(`const s = document.querySelector("select[aria-label=When]");
    s.value = "custom"; s.dispatchEvent(new Event("change", { bubbles: true })); return true;`);
  const setDay = (label, value) =>
    session.execute(`const f = document.querySelector('input[aria-label="${label}"]');
      const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
      set.call(f, ${JSON.stringify(value)}); f.dispatchEvent(new Event("input", { bubbles: true })); return true;`);
  await setDay("First day", "2020-03-05");
  await setDay("Last day", "2020-03-01");
  await session.waitFor(`return document.body.textContent.includes('with these filters.');`, { timeout: 20000 });
  const custom = decodeURIComponent((await searchCalls()).findLast((target) => /before=/.test(target)) ?? "");
  const after = /after=([^&]+)/.exec(custom)[1];
  const beforeDay = /before=([^&]+)/.exec(custom)[1];
  assert.ok(after < beforeDay, custom);
  assert.equal(new Date(beforeDay).getTime() - new Date(after).getTime(), 5 * 86_400_000, custom);

  await session.click(await session.findXPath("//button[normalize-space()='Clear the filters']"));
  await session.waitFor(`return [...document.querySelectorAll('.bv-pane[data-kind=search] .bv-pane-item')].some((b) => b.textContent.includes('candidate'));`, { timeout: 20000 });

  // A search that fails says so above the last results, which stay.
  await parts.devserver.control("/faults", { path: `${CHAT}/search`, method: "GET", times: 1, status: 503, body: { message: "Search is resting." } });
  await session.execute(`const s = document.querySelector("select[aria-label=When]");
    s.value = "week"; s.dispatchEvent(new Event("change", { bubbles: true })); return true;`);
  await session.waitFor(`return document.querySelector('.bv-pane[data-kind=search] [role=alert]')?.textContent === 'Search is resting.';`, { timeout: 20000 });
  assert.ok(await session.execute("return [...document.querySelectorAll('.bv-pane[data-kind=search] .bv-pane-item')].some((b) => b.textContent.includes('candidate'));"));
  await screenshotBothGrounds(session, "e2e-search-failed.png");
  await session.click(await session.findXPath("//button[contains(@class,'bv-pane-item')][contains(.,'candidate')]"));
  await session.waitFor(`return document.querySelector('.bv-main')?.dataset.conversation === 'c-general' && !!document.getElementById(${JSON.stringify(`msg-${post.id}`)});`, { timeout: 20000 });
});

test("Activity lists a mention and a reaction, and its badge clears as the view opens", async () => {
  const mention = await as(parts.devserver, "u-ben", "post", { channelId: "c-general", body: "<@u-ana> can you look at the release notes?" });
  const mine = await parts.devserver.control("/as/u-ana/post", { channelId: "c-general", body: "Notes are in the doc" });
  await as(parts.devserver, "u-chloe", "react", { messageId: mine.id, emoji: "🎉" });
  void mention;
  await session.waitFor(`return [...document.querySelectorAll('.bv-rail-button')].some((b) => b.textContent.includes('Activity') && b.querySelector('.bv-rail-count'));`, { timeout: 90000 });
  const seenBefore = (await requests(parts.devserver, `${CHAT}/activity/seen`)).length;
  await session.click(await session.findXPath("//button[contains(@class,'bv-rail-button')][.//*[normalize-space()='Activity']]"));
  await session.waitFor(`return ![...document.querySelectorAll('.bv-rail-button')].some((b) => b.textContent.includes('Activity') && b.querySelector('.bv-rail-count'));`, { timeout: 5000 });
  await session.waitFor(`return document.body.textContent.includes('Ben Okafor mentioned you in #general') && document.body.textContent.includes('reacted to your message in #general');`, { timeout: 20000 });
  assert.ok((await requests(parts.devserver, `${CHAT}/activity/seen`)).length > seenBefore);
  await screenshotBothGrounds(session, "e2e-activity.png");
});
