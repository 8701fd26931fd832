// Steps inside dialogs: a dialog moves in for a moment, and WebDriver calls
// the element not interactable until it has settled.

/** Runs a step again while the element it touches is still moving into place. */
export async function settled(step, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      return await step();
    } catch (e) {
      if (!/not interactable|click intercepted/.test(e.message) || Date.now() > end) throw e;
      await new Promise((r) => setTimeout(r, 250));
    }
  }
}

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
