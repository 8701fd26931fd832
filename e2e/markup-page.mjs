// The message-text test page (web/conversation/markup/demo): built once per
// journey and served by the program itself on its own origin, under the
// folder given with --test-pages (automation runs only).
import { buildTestPage } from "./gallery-site.mjs";
import { Driver } from "./harness.mjs";

const ENTRY = "conversation/markup/demo/index.html";

export const markupPageUrl = (query) => `app://localhost/_test/${ENTRY}${query}`;

/** Builds the page and starts the program under the driver; `env` goes to the program. */
export async function startMarkupPage({ env } = {}) {
  const started = await Promise.allSettled([
    buildTestPage(ENTRY),
    Driver.start({ env }),
  ]);
  const [page, driver] = started.map((s) => s.value);
  const failed = started.find((s) => s.status === "rejected");
  if (failed) {
    driver?.stop();
    await page?.remove();
    throw failed.reason;
  }
  const session = await driver.session([`--test-pages=${page.outDir}`]);
  return {
    session,
    async stop() {
      await session.close();
      driver.stop();
      await page.remove();
    },
  };
}

/** Opens a view of the page and waits until its checks have run; gives the status line's data. */
export function openView(session, view) {
  return session
    .call("POST", "/url", { url: markupPageUrl(`?view=${view}`) })
    .then(() =>
      session.waitFor(
        `const st = document.querySelector(".bv-markup-status");
         return st && st.closest("[data-view]").dataset.view === arguments[0] && st.dataset.stray !== "pending"
           ? { ...st.dataset } : false;`,
        { args: [view], timeout: 60000 },
      ),
    );
}

/** The display formats as the functions view shows them. */
export async function shownFormats(session) {
  await openView(session, "functions");
  return session.execute(
    `return Object.fromEntries([...document.querySelectorAll(".bv-markup-row")].map((r) => [r.dataset.case, r.querySelector("[data-value]").dataset.value]));`,
  );
}
