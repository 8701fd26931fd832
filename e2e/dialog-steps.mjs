// Steps inside dialogs: a dialog moves in for a moment, and WebDriver calls
// the element not interactable until it has settled.
import { openRow } from "./chat-journey.mjs";
import { NOT_READY, retryOn } from "./harness.mjs";

/**
 * Runs a step again while the element it touches is still moving into place,
 * has not come yet (search results, a list's next load) or was just replaced
 * by a render.
 */
export const settled = (step, timeout = 20000) =>
  retryOn(NOT_READY, step, timeout);

/** Turns the channel browser to its Archived side; a press while it still moves in may be lost. */
export async function showArchived(session) {
  for (let i = 0; ; i++) {
    await settled(async () => session.click(await session.findXPath("//*[@role='radio'][normalize-space()='Archived']")));
    const on = await session
      .waitFor("return !!document.querySelector('input[placeholder=\"Search archived channels\"]')", { timeout: 3000 })
      .then(
        () => true,
        () => false,
      );
    if (on || i === 4) return;
  }
}

/** Opens a conversation's details from its header, once its member rows have come. */
export async function openDetails(session, id) {
  await openRow(session, id);
  await settled(async () => session.click(await session.find("button.bv-conv-title")));
  await session.waitFor("return !!document.querySelector('[data-slot=dialog-content][data-kind=details] .bv-member-row')");
}

/** The texts of the open dialog's buttons. */
export const dialogButtons = (session) =>
  session.execute("return [...document.querySelectorAll('[data-slot=dialog-content] button')].map((b) => b.textContent.trim())");

/** Waits until no dialog is open any more. */
export const dialogGone = (session) =>
  session.waitFor("return !document.querySelector('[data-slot=dialog-content]') && !document.querySelector('[role=alertdialog]')");

/** A REST call to the stand-in as one of its seeded people. */
export async function restAs(devserver, email, method, path, body) {
  const { token } = await devserver.control("/sign-in", { email });
  const r = await fetch(`${devserver.base}${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return (await r.json()).data;
}

/** Waits until something the XPath finds is on the page. */
export const xpathShown = (session, xpath, timeout = 30000) =>
  session.waitFor("return !!document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue", {
    args: [xpath],
    timeout,
  });
