// What the people journeys share: the directory opened from the sidebar and
// a profile opened from it.

/** Opens People from the sidebar and types `search` into its field. */
export async function openDirectory(session, search) {
  await session.click(await session.findXPath("//button[contains(@class,'bv-row-top')][.//span[normalize-space()='People']]"));
  await session.waitForDialog("dialog");
  const field = await session.find('input[aria-label="Search by name"]');
  await session.fill(field, search);
}

/** Finds `name` in the directory and opens their profile pane. */
export async function openProfileFromDirectory(session, search, name) {
  await openDirectory(session, search);
  const button = await session.findXPath(
    `//li[contains(@class,'bv-directory-row')]//button[starts-with(normalize-space(), ${JSON.stringify(name)})]`,
  );
  await session.click(button);
  await session.waitFor(`return !!document.querySelector(${JSON.stringify(`aside[aria-label="${name}'s profile"]`)})`);
}
