// The message-text test page (web/conversation/markup/demo), as the
// program serves it in automation runs.
import { startTestPage, testPageUrl } from "./test-page.mjs";

const ENTRY = "conversation/markup/demo/index.html";

export const markupPageUrl = (query) => testPageUrl(ENTRY, query);

/** Builds the page and starts the program under the driver; `env` goes to the program. */
export const startMarkupPage = ({ env } = {}) => startTestPage(ENTRY, { env });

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
