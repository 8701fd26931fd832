import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createApiClient } from "../../core/apiClient";
import { drafts } from "../../core/drafts";
import { LocalCache, pageDatabase, type OutboxEntry } from "../../core/localCache";
import { outbox, RETRY_DELAYS } from "../../core/outbox";
import type { RecordedCall } from "../../core/testing/fakeBridge";
import { fakeBridge } from "../../core/testing/fakeBridge";
import { UNAUTHORIZED_EVENT } from "../../core/api";
import { aChannel, aMessage, aUser, aWorkspace, errorReply, okReply } from "../../core/testing/builders";
import type { User, Workspace } from "../../core/records";
import { toast } from "../../ui/toast";
import { AppRoot, RETRY_EVERY_MS, RETRY_FLOOR_MS } from "./AppRoot";
import { WORKSPACE_KEY, WORKSPACE_OBJECT_KEY } from "../signin/remembered";
import { confirmSignOut, deferred, serveWorkspaces, shownMood } from "../testing/screens";

vi.mock("../../core/bridge", async () => (await import("../../core/testing/fakeBridge")).fakeBridgeModule);
vi.mock("../../ui/brand/MascotView", async () => (await import("../testing/screens")).fakeMascotModule);
// The chat itself has its own tests; here it only names the workspace and offers the ways out.
vi.mock("./ChatRoot", async () => {
  const { SignOutButton } = await import("../signin/SignOutButton");
  return {
    ChatRoot: ({ workspace, onSwitch, onSignOut }: { workspace: Workspace; onSwitch: () => void; onSignOut: () => unknown }) => (
      <div>
        <h1>{workspace.name}</h1>
        <button onClick={onSwitch}>Switch workspace</button>
        <SignOutButton onSignOut={onSignOut} />
      </div>
    ),
  };
});

const ana = aUser({ id: "u1", email: "ana@example.com", name: "Ana Ito" });
const harbour = aWorkspace({ id: "w1", name: "Harbour" });
const dock = aWorkspace({ id: "w2", name: "Dock" });
const OFFLINE = "Could not reach Torvane. Check your connection.";

beforeEach(async () => {
  fakeBridge.reset();
  localStorage.clear();
  outbox.unbind();
  drafts.unbind({ flush: false });
  await pageDatabase.clear(() => false);
  vi.spyOn(toast, "success").mockReturnValue("t");
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function session(user: User | null) {
  fakeBridge.answer("auth_session", user);
}

function rememberObject(workspace: Workspace, userId = "u1") {
  localStorage.setItem(WORKSPACE_KEY, String(workspace.id));
  localStorage.setItem(WORKSPACE_OBJECT_KEY, JSON.stringify({ ...workspace, userId }));
}

const workspaceTitle = (name: string) => screen.findByRole("heading", { name });
const picker = () => screen.findByRole("heading", { name: "Choose your squad." });
const signInForm = () => screen.findByRole("button", { name: "Continue" });

async function click(name: string) {
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name }));
  });
}

/**
 * Timers on a clock the test moves ahead, which also runs with real time so
 * that waits for the screen still end; the page's storage keeps its own.
 */
function steerTimers() {
  vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
}

async function flush() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

describe("AppRoot start", () => {
  it("shows the start-up screen while the session check runs, then sign-in for nobody", async () => {
    const answer = deferred<User | null>();
    fakeBridge.on("auth_session", () => answer.promise);
    render(<AppRoot />);
    expect(screen.getByText("Loading Velmo")).toBeInTheDocument();
    expect(shownMood()).toBe("dance");
    await act(async () => answer.resolve(null));
    await signInForm();
    expect(fakeBridge.callsOf("auth_session")).toHaveLength(1);
  });

  it.each<[string, Workspace[] | { status: number }, boolean]>([
    ["the account still has it", [dock, harbour], true],
    ["the workspace list fails", { status: 500 }, true],
    ["the account lost it", [dock, aWorkspace({ id: "w3", name: "Quay" })], false],
  ])("restores the remembered workspace of the same user; it stays open when %s", async (_, list, stays) => {
    rememberObject(harbour);
    session(ana);
    serveWorkspaces(list);
    render(<AppRoot />);
    await workspaceTitle("Harbour");
    await act(async () => {});
    if (stays) {
      expect(screen.getByRole("heading", { name: "Harbour" })).toBeInTheDocument();
      expect(localStorage.getItem(WORKSPACE_KEY)).toBe("w1");
    } else {
      await picker();
      expect(localStorage.getItem(WORKSPACE_KEY)).toBeNull();
      expect(localStorage.getItem(WORKSPACE_OBJECT_KEY)).toBeNull();
      await screen.findByRole("button", { name: "Quay" });
    }
  });

  it.each([
    ["another user's workspace", JSON.stringify({ ...harbour, userId: "u2" })],
    ["a workspace without a name", JSON.stringify({ id: "w1", userId: "u1" })],
    ["broken JSON", "{"],
  ])("ignores %s and opens the picker, which chooses by the remembered id", async (_, stored) => {
    localStorage.setItem(WORKSPACE_KEY, "w1");
    localStorage.setItem(WORKSPACE_OBJECT_KEY, stored);
    session(ana);
    serveWorkspaces([dock, harbour]);
    render(<AppRoot />);
    await workspaceTitle("Harbour");
    expect(JSON.parse(localStorage.getItem(WORKSPACE_OBJECT_KEY)!)).toEqual({ ...harbour, userId: "u1" });
  });

  it("shows the picker for a signed-in user without a remembered workspace", async () => {
    session(ana);
    serveWorkspaces([dock, harbour]);
    render(<AppRoot />);
    await picker();
    await screen.findByRole("button", { name: "Dock" });
    await click("Dock");
    await workspaceTitle("Dock");
    expect(localStorage.getItem(WORKSPACE_KEY)).toBe("w2");
    expect(JSON.parse(localStorage.getItem(WORKSPACE_OBJECT_KEY)!)).toEqual({ ...dock, userId: "u1" });
  });
});

describe("AppRoot workspace choice and sign-out", () => {
  it("\"Switch workspace\" forgets the choice and does not pick by itself until the user picks", async () => {
    rememberObject(harbour);
    session(ana);
    serveWorkspaces([harbour]);
    render(<AppRoot />);
    await workspaceTitle("Harbour");
    await click("Switch workspace");
    await picker();
    await screen.findByRole("button", { name: "Harbour" });
    expect(localStorage.getItem(WORKSPACE_KEY)).toBeNull();
    expect(localStorage.getItem(WORKSPACE_OBJECT_KEY)).toBeNull();
    expect(screen.queryByRole("heading", { name: "Harbour" })).toBeNull();
    await click("Harbour");
    await workspaceTitle("Harbour");
    expect(localStorage.getItem(WORKSPACE_KEY)).toBe("w1");
  });

  it("signs out through the host, clears the caches, keeps the id, and reopens it after signing in again", async () => {
    rememberObject(harbour);
    session(ana);
    serveWorkspaces([dock, harbour]);
    fakeBridge.answer("auth_browser_start", "http://localhost:4100/desktop-auth");
    render(<AppRoot />);
    await workspaceTitle("Harbour");
    await confirmSignOut();
    await signInForm();
    expect(fakeBridge.callsOf("auth_sign_out")).toHaveLength(1);
    expect(fakeBridge.callsOf("media_cache_clear")).toHaveLength(1);
    expect(localStorage.getItem(WORKSPACE_OBJECT_KEY)).toBeNull();
    expect(localStorage.getItem(WORKSPACE_KEY)).toBe("w1");

    fireEvent.change(screen.getByLabelText("Email"), { target: { value: "ana@example.com" } });
    await click("Continue");
    await act(async () => fakeBridge.emit("auth:browser", { user: ana }));
    await workspaceTitle("Harbour");
    expect(fakeBridge.callsOf("auth_session")).toHaveLength(1);
  });

  it("signs out locally even when the host's sign-out fails", async () => {
    session(ana);
    serveWorkspaces([dock, harbour]);
    fakeBridge.fail("auth_sign_out", "Could not reach Torvane.");
    render(<AppRoot />);
    await picker();
    await confirmSignOut();
    await signInForm();
  });

  it("a 401 signs out locally: no host sign-out, the workspace object stays", async () => {
    rememberObject(harbour);
    session(ana);
    fakeBridge.on("api_request", () => errorReply(401, "Session expired"));
    render(<AppRoot />);
    await signInForm();
    expect(fakeBridge.callsOf("api_request")).toHaveLength(1);
    expect(fakeBridge.callsOf("auth_sign_out")).toHaveLength(0);
    expect(fakeBridge.callsOf("media_cache_clear")).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem(WORKSPACE_OBJECT_KEY)!)).toEqual({ ...harbour, userId: "u1" });
    expect(localStorage.getItem(WORKSPACE_KEY)).toBe("w1");
  });
});

describe("AppRoot sign-out and 401 edges", () => {
  it("shows the sign-out busy while the host works and sends it once, however often it is pressed", async () => {
    session(ana);
    serveWorkspaces([dock, harbour]);
    const host = deferred<null>();
    fakeBridge.on("auth_sign_out", () => host.promise);
    render(<AppRoot />);
    await picker();
    await confirmSignOut();
    const dialog = screen.getByRole("alertdialog");
    const busy = within(dialog).getByRole("button", { name: /Signing out…/ });
    expect(busy).toBeDisabled();
    expect(within(dialog).getByRole("button", { name: "Cancel" })).toBeDisabled();
    fireEvent.click(busy);
    fireEvent.keyDown(dialog, { key: "Escape" });
    await act(async () => {});
    expect(screen.getByRole("alertdialog")).toBeInTheDocument();
    expect(fakeBridge.callsOf("auth_sign_out")).toHaveLength(1);

    await act(async () => host.resolve(null));
    await signInForm();
    expect(fakeBridge.callsOf("auth_sign_out")).toHaveLength(1);
  });

  it("a 401 during the check of a restored workspace cannot cost the next sign-in its remembered workspace", async () => {
    rememberObject(harbour);
    session(ana);
    fakeBridge.answer("auth_browser_start", "http://localhost:4100/desktop-auth");
    // The restored workspace's check hangs; after signing in again the picker's list is slow.
    const lists = [deferred<unknown>(), deferred<unknown>()];
    let asked = 0;
    fakeBridge.on("api_request", () => (asked < lists.length ? lists[asked++].promise : okReply([dock, harbour])));
    render(<AppRoot />);
    await workspaceTitle("Harbour");

    await act(async () => {
      window.dispatchEvent(new Event(UNAUTHORIZED_EVENT));
    });
    fireEvent.change(await screen.findByLabelText("Email"), { target: { value: "ana@example.com" } });
    await click("Continue");
    await act(async () => fakeBridge.emit("auth:browser", { user: ana }));
    await picker();
    await act(async () => {});
    expect(localStorage.getItem(WORKSPACE_KEY)).toBe("w1");
    expect(JSON.parse(localStorage.getItem(WORKSPACE_OBJECT_KEY)!)).toEqual({ ...harbour, userId: "u1" });

    await act(async () => lists[1].resolve(okReply([dock, harbour])));
    await workspaceTitle("Harbour");
    expect(fakeBridge.callsOf("api_request")).toHaveLength(2);
  });
});

describe("AppRoot and what waits to be sent", () => {
  const kept: OutboxEntry = {
    clientId: "c_ben",
    channelId: "c1",
    threadId: null,
    body: "Ben's words",
    copy: aMessage({ id: "c_ben", clientId: "c_ben", senderId: "u2", pending: "sending" }),
    failed: false,
  };
  const messagePosts = () =>
    fakeBridge.callsOf("api_request").filter((c) => c.args?.method === "POST" && String(c.args?.path).endsWith("/messages"));

  const pastEveryRetry = () => act(() => vi.advanceTimersByTimeAsync(RETRY_DELAYS.reduce((sum, ms) => sum + ms, 0)));

  async function openWorkspaceWith(answerPost: () => unknown) {
    await new LocalCache("u2", "w1").saveOutbox([kept]);
    await new LocalCache("u1", "w1").saveSnapshot({ people: [], channels: [], prefs: null, saved: [], active: null });
    rememberObject(harbour);
    session(ana);
    fakeBridge.on("api_request", (call: RecordedCall) =>
      call.args?.path === "/workspaces" ? okReply([harbour]) : answerPost(),
    );
    render(<AppRoot />);
    await workspaceTitle("Harbour");
    const cache = new LocalCache("u1", "w1");
    outbox.bind({ api: createApiClient("w1"), dispatch: () => {}, cache });
    drafts.bind(cache);
    await act(async () => {
      await cache.outbox();
    });
    drafts.set("c1:", "half a thought");
    outbox.send({ channelId: "c1", body: "my words", me: { userId: "u1", name: "Ana", image: null } });
    await waitFor(() => expect(messagePosts()).toHaveLength(1));
  }

  it("sign-out: a queued message waiting for its retry never goes out; the user's own entries go, Ben's stay", async () => {
    steerTimers();
    await openWorkspaceWith(() => errorReply(503, "Down"));
    await confirmSignOut();
    await signInForm();
    await pastEveryRetry();
    expect(messagePosts()).toHaveLength(1);
    expect(await new LocalCache("u1", "w1").outbox()).toBeUndefined();
    expect(await new LocalCache("u1", "w1").drafts()).toBeUndefined();
    expect(await new LocalCache("u1", "w1").snapshot()).toBeUndefined();
    expect(await new LocalCache("u2", "w1").outbox()).toEqual([kept]);
  });

  it("a 401 keeps the unsent message queued and the draft, for this user only, and removes the rest", async () => {
    steerTimers();
    await openWorkspaceWith(() => errorReply(401, "Session expired"));
    await signInForm();
    await pastEveryRetry();
    expect(messagePosts()).toHaveLength(1);
    expect(fakeBridge.callsOf("auth_sign_out")).toHaveLength(0);
    const mine = new LocalCache("u1", "w1");
    expect(await mine.outbox()).toMatchObject([{ body: "my words", failed: false }]);
    expect(await mine.drafts()).toEqual({ "c1:": "half a thought" });
    expect(await mine.snapshot()).toBeUndefined();
    expect(await new LocalCache("u2", "w1").outbox()).toEqual([kept]);
  });
});

describe("AppRoot offline", () => {
  it("shows the offline screen with the reason and retries every 10 s until the host answers", async () => {
    vi.useFakeTimers();
    fakeBridge.fail("auth_session", OFFLINE);
    render(<AppRoot />);
    await flush();
    expect(screen.getByText("No signal")).toBeInTheDocument();
    expect(screen.getByText(OFFLINE)).toBeInTheDocument();
    expect(shownMood()).toBe("offline");

    await act(async () => vi.advanceTimersByTimeAsync(RETRY_EVERY_MS + RETRY_FLOOR_MS));
    expect(fakeBridge.callsOf("auth_session")).toHaveLength(2);
    expect(screen.getByText("No signal")).toBeInTheDocument();

    session(null);
    await act(async () => vi.advanceTimersByTimeAsync(RETRY_EVERY_MS + RETRY_FLOOR_MS));
    expect(fakeBridge.callsOf("auth_session")).toHaveLength(3);
    expect(screen.getByRole("button", { name: "Continue" })).toBeInTheDocument();

    // Retries stop once back online.
    await act(async () => vi.advanceTimersByTimeAsync(3 * RETRY_EVERY_MS));
    fireEvent(window, new Event("online"));
    expect(fakeBridge.callsOf("auth_session")).toHaveLength(3);
  });

  it("checks again when the browser comes back online", async () => {
    vi.useFakeTimers();
    fakeBridge.fail("auth_session", OFFLINE);
    render(<AppRoot />);
    await flush();
    session(null);
    fireEvent(window, new Event("online"));
    await act(async () => vi.advanceTimersByTimeAsync(RETRY_FLOOR_MS));
    expect(fakeBridge.callsOf("auth_session")).toHaveLength(2);
    expect(screen.getByRole("button", { name: "Continue" })).toBeInTheDocument();
  });

  it("keeps \"Trying…\" on for at least 700 ms even when the host answers at once", async () => {
    vi.useFakeTimers();
    fakeBridge.fail("auth_session", { not: "a text" });
    render(<AppRoot />);
    await flush();
    expect(screen.getByText("No signal")).toBeInTheDocument();
    expect(document.querySelector(".bv-offline-reason")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await flush();
    const trying = screen.getByRole("button", { name: /Trying…/ });
    expect(trying).toBeDisabled();
    expect(shownMood()).toBe("search");
    await act(async () => vi.advanceTimersByTimeAsync(RETRY_FLOOR_MS - 1));
    expect(screen.getByRole("button", { name: /Trying…/ })).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByRole("button", { name: "Try again" })).toBeEnabled();
  });

  it("runs one check at a time, so a late failure cannot bring the offline screen back", async () => {
    vi.useFakeTimers();
    fakeBridge.fail("auth_session", OFFLINE);
    render(<AppRoot />);
    await flush();

    // Were a second check to start, it would fail after the first one succeeded.
    const first = deferred<User | null>();
    const later = deferred<User | null>();
    later.promise.catch(() => {});
    let asked = 0;
    fakeBridge.on("auth_session", () => (asked++ === 0 ? first.promise : later.promise));
    await act(async () => vi.advanceTimersByTimeAsync(RETRY_EVERY_MS));
    fireEvent(window, new Event("online"));
    fireEvent.click(screen.getByRole("button", { name: /Trying…/ }));
    await act(async () => vi.advanceTimersByTimeAsync(RETRY_EVERY_MS));
    expect(fakeBridge.callsOf("auth_session")).toHaveLength(2);

    await act(async () => first.resolve(null));
    await flush();
    expect(screen.getByRole("button", { name: "Continue" })).toBeInTheDocument();
    await act(async () => later.reject(OFFLINE));
    await act(async () => vi.advanceTimersByTimeAsync(2 * RETRY_EVERY_MS));
    expect(screen.getByRole("button", { name: "Continue" })).toBeInTheDocument();
    expect(fakeBridge.callsOf("auth_session")).toHaveLength(2);
  });

  describe("with a snapshot of the remembered workspace stored", () => {
    beforeEach(async () => {
      rememberObject(harbour);
      await new LocalCache("u1", "w1").saveSnapshot({
        people: [],
        channels: [aChannel({ id: "c1" })],
        prefs: null,
        saved: [],
        active: "c1",
      });
      fakeBridge.fail("auth_session", OFFLINE);
    });

    it("a check that gets no answer opens the chat from it, and checks on until the service answers", async () => {
      steerTimers();
      serveWorkspaces([harbour]);
      render(<AppRoot />);
      await workspaceTitle("Harbour");
      expect(screen.queryByText("No signal")).toBeNull();
      session(ana);
      fireEvent(window, new Event("online"));
      await waitFor(() => expect(fakeBridge.callsOf("auth_session")).toHaveLength(2));
      // Confirmed: the workspace list is asked as for any restored workspace, and the chat stays.
      await waitFor(() => expect(fakeBridge.callsOf("api_request").some((c) => c.args?.path === "/workspaces")).toBe(true));
      expect(screen.getByRole("heading", { name: "Harbour" })).toBeInTheDocument();
      // Neither coming online nor the offline screen's schedule checks again.
      fireEvent(window, new Event("online"));
      await act(() => vi.advanceTimersByTimeAsync(RETRY_EVERY_MS + RETRY_FLOOR_MS));
      expect(fakeBridge.callsOf("auth_session")).toHaveLength(2);
    });

    it("a token the service refuses once it answers signs out and forgets the snapshot", async () => {
      render(<AppRoot />);
      await workspaceTitle("Harbour");
      session(null);
      fireEvent(window, new Event("online"));
      await signInForm();
      await waitFor(async () => expect(await new LocalCache("u1", "w1").snapshot()).toBeUndefined());
    });

    it("a snapshot of nothing is no session to show", async () => {
      await new LocalCache("u1", "w1").saveSnapshot({ people: [], channels: [], prefs: null, saved: [], active: null });
      render(<AppRoot />);
      expect(await screen.findByText("No signal")).toBeInTheDocument();
      expect(screen.queryByRole("heading", { name: "Harbour" })).toBeNull();
    });
  });

  it("recovers into the restored workspace", async () => {
    vi.useFakeTimers();
    rememberObject(harbour);
    fakeBridge.fail("auth_session", OFFLINE);
    serveWorkspaces([harbour]);
    render(<AppRoot />);
    await flush();
    session(ana);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await act(async () => vi.advanceTimersByTimeAsync(RETRY_FLOOR_MS));
    expect(screen.getByRole("heading", { name: "Harbour" })).toBeInTheDocument();
  });
});
