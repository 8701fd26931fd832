// A test page of the web client (an HTML entry under web/), built once per
// journey and served by the program itself on its own origin, under the
// folder given with --test-pages (automation runs only).
import { buildTestPage } from "./gallery-site.mjs";
import { Driver } from "./harness.mjs";

export const testPageUrl = (entry, query = "") => `app://localhost/_test/${entry}${query}`;

/** Builds the page and starts the program under the driver; `env` goes to the program. */
export async function startTestPage(entry, { env } = {}) {
  const started = await Promise.allSettled([buildTestPage(entry), Driver.start({ env })]);
  const [page, driver] = started.map((s) => s.value);
  const failed = started.find((s) => s.status === "rejected");
  if (failed) {
    driver?.stop();
    await page?.remove();
    throw failed.reason;
  }
  const args = [`--test-pages=${page.outDir}`];
  let session = await driver.session(args);
  return {
    get session() {
      return session;
    },
    /** Ends the program and starts it again on the same profile and keyring. */
    async restart() {
      await session.close();
      session = await driver.session(args);
      return session;
    },
    async stop() {
      await session.close();
      driver.stop();
      await page.remove();
    },
  };
}
