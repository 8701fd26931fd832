// Without a microphone the voice note bar says so, and OK returns to the composer.
import { test } from "node:test";

import { withConversation } from "./messages-journey.mjs";

// The program under test starts without the web view's stand-in microphone.
process.env.VELMO_NO_MOCK_MICROPHONE = "1";
const ctx = withConversation();

test("No microphone: the bar says so, and OK dismisses it", async () => {
  const { session } = ctx;
  await session.click(await session.find(".bv-conv button[aria-label='Attach']"));
  await session.click(await session.findXPath("//*[@role='menuitem'][contains(normalize-space(),'Record a voice note')]"));
  await session.waitFor("return document.querySelector('.bv-voice[data-error]')?.textContent.includes('No microphone found.')", { timeout: 60000 });
  await session.screenshot("voice-no-microphone.png");
  await session.clickButton("OK");
  await session.waitFor("return !document.querySelector('.bv-voice')");
});
