// Steps in the Preferences dialog of the real program, as a user takes them:
// tabs, switches, radio lines and the selects of each pane's rows.
import { settled } from "./dialog-steps.mjs";

/** The XPath of a pane's row by its title. */
export const prefRow = (title) => `//div[contains(@class,'bv-pref-row')][.//span[normalize-space()=${JSON.stringify(title)}]]`;

/** Opens Preferences with its shortcut and waits for its tabs. */
export async function openPrefs(session) {
  await session.chord("Control", ",");
  await session.waitFor("return !!document.querySelector('.bv-prefs-tab[data-active]')");
}

/** Clicks what the XPath finds, scrolled into the pane's own scroll area, off the dialog's frame. */
export const press = (session, xpath) =>
  settled(async () => {
    const element = await session.findXPath(xpath);
    await session.execute("arguments[0].scrollIntoView({ block: 'center' })", [{ "element-6066-11e4-a52e-4f735466cecf": element }]);
    return session.click(element);
  });

/** Turns to a pane by its key and waits until it has loaded. */
export async function prefTab(session, key) {
  await press(session, `//button[contains(@class,'bv-prefs-tab')][@data-pane='${key}']`);
  await session.waitFor(
    "return document.querySelector('.bv-prefs-pane')?.dataset.pane === arguments[0] && !document.querySelector('.bv-pref-loading')",
    { args: [key] },
  );
}

/** Chooses an option of a row's select by its text, as the select's own list would. */
export const pickOption = (session, title, option) =>
  session.execute(
    `const r = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
     const select = r.querySelector('select');
     select.value = [...select.options].find((o) => o.textContent === arguments[1]).value;
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    [prefRow(title), option],
  );

/** The text of the option a row's select shows. */
export const shownOption = (session, title) =>
  session.execute(
    `const r = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
     const select = r?.querySelector('select');
     return select ? select.options[select.selectedIndex]?.textContent ?? null : null;`,
    [prefRow(title)],
  );

/** Flips a row's switch. */
export const flip = (session, title) => press(session, `${prefRow(title)}//button[@role='switch']`);

/** Whether a row's switch is on. */
export const switchOn = (session, title) =>
  session.execute(
    `const r = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
     return r?.querySelector('[role=switch]')?.getAttribute('aria-checked') === 'true';`,
    [prefRow(title)],
  );

/** The preferences the stand-in holds for the token's user. */
export async function heldPrefs(devserver, path, token) {
  const r = await fetch(`${devserver.base}${path}`, { headers: { Authorization: `Bearer ${token}` } });
  return (await r.json()).data;
}

/** Changes the preferences the stand-in holds for the token's user, as another computer of theirs would. */
export async function patchHeldPrefs(devserver, path, token, change) {
  const r = await fetch(`${devserver.base}${path}`, {
    method: "PATCH",
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: JSON.stringify(change),
  });
  if (!r.ok) throw new Error(`PATCH ${path}: ${r.status}`);
}

/** Presses the own profile's Edit profile until its form has loaded: a press while the pane still slides in is lost. */
export async function pressEditProfile(session) {
  for (let i = 0; ; i++) {
    await settled(async () => session.click(await session.findXPath("//button[normalize-space()='Edit profile']")));
    const open = await session.waitFor("return !!document.querySelector('.bv-edit-profile')", { timeout: 4000 }).then(
      () => true,
      () => false,
    );
    if (open || i === 4) break;
  }
  await session.waitFor("return !!document.querySelector('.bv-edit-profile form:not([data-busy]) #bv-profile-timezone')");
}
