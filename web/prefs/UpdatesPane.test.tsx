import { act, cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeBridge as bridge } from "../core/testing/fakeBridge";
import "../core/bridge";
import { deferred } from "../core/testing/deferred";
import { INFO, type ShownToast } from "./testSupport";

vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);
const shown = vi.hoisted(() => [] as ShownToast[]);
vi.mock("../ui/toast", async () => (await import("./testSupport")).recordingToastModule(shown));

type Pane = typeof import("./UpdatesPane");
type Updates = typeof import("./updates");
let pane: Pane;
let u: Updates;

const LOG = [
  { version: "0.5.0", date: "2025-06-02", notes: "Threads open beside the conversation. Faster file previews." },
  { version: "0.4.1", date: "2025-05-12", notes: "Fixes sign-in on slow connections." },
  { version: "0.4.0", date: "2025-04-28", notes: "Scheduled messages and reminders." },
];

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  bridge.reset();
  shown.length = 0;
  bridge.answer("plugin:app|version", "0.4.1");
  bridge.answer("app_environment", { name: "dev", wsBase: "ws://x", siteOrigin: "http://x" });
  bridge.answer("update_changelog", LOG);
  pane = await import("./UpdatesPane");
  u = await import("./updates");
});

afterEach(cleanup);

// Mounted once its three reads have been answered.
async function mount() {
  render(<pane.UpdatesPane />);
  await vi.waitFor(() => {
    for (const cmd of ["plugin:app|version", "app_environment", "update_changelog"])
      expect(bridge.callsOf(cmd)).toHaveLength(1);
  });
  await act(() => new Promise((r) => setTimeout(r, 0)));
}

const card = () => document.querySelector(".bv-update-card") as HTMLElement;

describe("UpdatesPane", () => {
  it("shows the installed version, its channel and the release log with its tags", async () => {
    await mount();
    expect(within(card()).getByText("Velmo 0.4.1")).toHaveClass("bv-update-version");
    expect(card()).toHaveTextContent(
      "On the dev channel. New versions arrive by themselves; you choose when to restart.",
    );
    expect(screen.getByText("What's new").previousSibling).toHaveTextContent("01");
    const entries = within(document.querySelector("ol.bv-changelog") as HTMLElement).getAllByRole("listitem", {
      name: "",
    });
    const releases = entries.filter((li) => li.classList.contains("bv-changelog-entry"));
    expect(releases.map((li) => li.querySelector("b")?.textContent)).toEqual(["0.5.0", "0.4.1", "0.4.0"]);
    expect(within(releases[0]).getByText("New")).toHaveAttribute("data-new");
    expect(releases[0]).not.toHaveAttribute("data-current");
    expect(within(releases[1]).getByText("Installed")).toBeInTheDocument();
    expect(releases[1]).toHaveAttribute("data-current");
    expect(within(releases[2]).queryByText(/New|Installed/)).toBeNull();
    expect(within(releases[0]).getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "Threads open beside the conversation.",
      "Faster file previews.",
    ]);
  });

  it("leaves what it could not read as an ellipsis and no tags", async () => {
    bridge.fail("plugin:app|version", "Command plugin:app|version not allowed by ACL");
    bridge.fail("app_environment", "nope");
    await mount();
    expect(card()).toHaveTextContent("Velmo …");
    expect(card()).toHaveTextContent("On the … channel.");
    expect(screen.queryByText("New")).toBeNull();
    expect(screen.queryByText("Installed")).toBeNull();
  });

  it("a local build says it does not update itself and cannot check", async () => {
    bridge.answer("app_environment", { name: "local", wsBase: "ws://x", siteOrigin: "http://x" });
    await mount();
    expect(card()).toHaveTextContent("A local build runs from the source and does not update itself.");
    expect(screen.getByRole("button", { name: "Check for updates" })).toBeDisabled();
  });

  it.each([
    [{ text: "The release log could not be read." }, "The release log could not be read."],
    [{ text: "HTTP 500 Internal Server Error for url (x)" }, "HTTP 500 Internal Server Error for url (x)"],
    [{ other: 42 }, "The release log could not be read."],
  ])("a log that cannot be read shows its fault: %j", async (failure, text) => {
    bridge.fail("update_changelog", "text" in failure ? failure.text : failure);
    await mount();
    expect(screen.getByRole("alert")).toHaveTextContent(text);
  });

  it("a build without updates says so where it is asked", async () => {
    bridge.fail("update_changelog", u.UPDATES_NOT_SET_UP);
    bridge.fail("update_check", u.UPDATES_NOT_SET_UP);
    await mount();
    expect(screen.getByRole("alert")).toHaveTextContent("Updates are not set up for this build.");
    await userEvent.click(screen.getByRole("button", { name: "Check for updates" }));
    expect(shown.at(-1)).toMatchObject({ kind: "error", message: "Updates are not set up for this build." });
  });

  it("says so while the log loads and when it is empty", async () => {
    const log = deferred<unknown>();
    bridge.on("update_changelog", () => log.promise);
    await mount();
    expect(screen.getByText("Loading the release log")).toBeInTheDocument();
    await act(async () => log.resolve([]));
    expect(screen.getByText("No releases on this channel yet.")).toBeInTheDocument();
  });

  it("checks: nothing new is a saved toast and a fresh log; a failure is an error toast", async () => {
    await mount();
    const check = deferred<unknown>();
    bridge.on("update_check", () => check.promise);
    bridge.answer("update_changelog", LOG.slice(1));
    const button = screen.getByRole("button", { name: "Check for updates" });
    await userEvent.click(button);
    expect(button).toBeDisabled();
    expect(within(button).getByRole("status")).toBeInTheDocument();
    await act(async () => check.resolve(null));
    expect(shown).toMatchObject([{ kind: "saved", message: "Velmo is up to date" }]);
    expect(button).toBeEnabled();
    expect(document.querySelectorAll(".bv-changelog-entry")).toHaveLength(2);

    // A log that fails on the way back keeps the list.
    bridge.fail("update_changelog", "gone");
    await userEvent.click(button);
    expect(document.querySelectorAll(".bv-changelog-entry")).toHaveLength(2);

    bridge.fail("update_check", "HTTP 503 Service Unavailable for url (x)");
    await userEvent.click(button);
    expect(shown.at(-1)).toMatchObject({ kind: "error", message: "Couldn't reach the update server." });
  });

  it("offers the found update, installs it, and shows the install running", async () => {
    await mount();
    bridge.answer("update_check", INFO);
    await userEvent.click(screen.getByRole("button", { name: "Check for updates" }));
    expect(card()).toHaveTextContent("Version 0.5.0 is ready to install.");
    expect(shown).toEqual([]);
    bridge.on("update_install", () => new Promise(() => {}));
    await userEvent.click(screen.getByRole("button", { name: "Restart to install 0.5.0" }));
    expect(within(card()).getByRole("status", { name: "" })).toHaveTextContent("Updating…");
    expect(u.updates.get().kind).toBe("installing");
  });

  it("after a failed install offers to try again, not a restart into what was not installed", async () => {
    bridge.answer("update_check", INFO);
    await u.checkForUpdate();
    bridge.fail("update_install", "The update download broke off. Nothing was installed.");
    await u.installUpdate();
    await mount();
    expect(card()).toHaveTextContent("Version 0.5.0 could not be installed.");
    expect(card()).not.toHaveTextContent("ready to install");
    expect(card()).not.toHaveTextContent("Restart");
    expect(within(card()).getByRole("alert")).toHaveTextContent("The update download broke off. Nothing was installed.");
    // Trying again checks first, then installs what the check found.
    const checks = bridge.callsOf("update_check").length;
    bridge.on("update_install", () => new Promise(() => {}));
    await userEvent.click(within(card()).getByRole("button", { name: "Try again" }));
    expect(bridge.callsOf("update_check")).toHaveLength(checks + 1);
    expect(within(card()).getByRole("status", { name: "" })).toHaveTextContent("Updating…");
  });
});
