// What the people journeys share: the directory opened from the sidebar and
// a profile opened from it.

/** Opens People from the sidebar and types `search` into its field. */
export async function openDirectory(session, search) {
  await session.click(await session.findXPath("//button[contains(@class,'bv-row-top')][.//span[normalize-space()='People']]"));
  await session.waitForDialog("dialog");
  const field = await session.find('input[aria-label="Search by name"]');
  await session.fill(field, search);
}

/**
 * Finds `name` in the directory and opens their profile pane. The click waits
 * until the list shows only what the search finds (a busy page answers the
 * search late and renders the list anew), and is tried once more from a fresh
 * directory when no pane came of it.
 */
export async function openProfileFromDirectory(session, search, name) {
  const pane = `return !!document.querySelector(${JSON.stringify(`aside[aria-label="${name}'s profile"]`)})`;
  for (let attempt = 0; ; attempt++) {
    await openDirectory(session, search);
    await session.waitFor(
      `const names = [...document.querySelectorAll('.bv-directory-row .bv-directory-name')].map((b) => b.textContent.trim());
       return names.length > 0 && names.every((n) => n.toLowerCase().includes(arguments[0].toLowerCase()))
         && names.some((n) => n.startsWith(arguments[1]));`,
      { args: [search, name] },
    );
    const button = await session.findXPath(
      `//li[contains(@class,'bv-directory-row')]//button[starts-with(normalize-space(), ${JSON.stringify(name)})]`,
    );
    await session.click(button);
    try {
      await session.waitFor(pane, { timeout: attempt === 0 ? 10000 : 30000 });
      return;
    } catch (e) {
      if (attempt >= 1) throw e;
      // Still open, or closed without a choice: start again from the directory.
      if (await session.execute("return !!document.querySelector('[role=dialog]')")) await session.chord("Escape");
      await session.waitFor("return !document.querySelector('[role=dialog]')");
    }
  }
}
