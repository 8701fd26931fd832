import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("./bridge", async () => (await import("./testing/fakeBridge")).fakeBridgeModule);

import { invoke } from "./bridge";
import {
  appEnvironment,
  authSession,
  authSignOut,
  browserSignIn,
  cancelBrowserSignIn,
  openExternal,
  revealFile,
  setUnreadCount,
  sharedAnswer,
} from "./host";
import { fakeBridge } from "./testing/fakeBridge";
import { aUser } from "./testing/builders";

const ENV = { name: "dev", wsBase: "ws://localhost:4100", siteOrigin: "http://localhost:4100" };
const PAGE = "http://localhost:4100/desktop-auth?state=s";

beforeEach(() => {
  fakeBridge.reset();
});

/** An environment source of its own, as the page-wide one is before its first call. */
const freshAppEnvironment = () => sharedAnswer(() => invoke<typeof ENV>("app_environment"));

/** Lets pending promise callbacks (the lazy opener import included) run. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("sharedAnswer, as the environment uses it", () => {
  it("asks the host once and answers every later call from that answer", async () => {
    const environment = freshAppEnvironment();
    fakeBridge.answer("app_environment", ENV);
    const first = environment();
    const second = environment();
    expect(second).toBe(first);
    await expect(first).resolves.toEqual(ENV);
    await expect(environment()).resolves.toEqual(ENV);
    expect(fakeBridge.callsOf("app_environment")).toHaveLength(1);
  });

  it("gives a failure to every waiting caller, then asks again on the next call", async () => {
    const environment = freshAppEnvironment();
    fakeBridge.fail("app_environment", "Command app_environment not found");
    const [a, b] = [environment(), environment()];
    await expect(a).rejects.toBe("Command app_environment not found");
    await expect(b).rejects.toBe("Command app_environment not found");

    fakeBridge.answer("app_environment", ENV);
    await expect(environment()).resolves.toEqual(ENV);
    await expect(environment()).resolves.toEqual(ENV);
    expect(fakeBridge.callsOf("app_environment")).toHaveLength(2);
  });
});

describe("command wrappers", () => {
  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ["setUnreadCount", () => setUnreadCount(7), "set_unread", { count: 7 }],
    ["revealFile", () => revealFile("/home/a/Downloads/x.pdf"), "file_reveal", { path: "/home/a/Downloads/x.pdf" }],
    ["authSession", () => authSession(), "auth_session", {}],
    ["authSignOut", () => authSignOut(), "auth_sign_out", {}],
    ["cancelBrowserSignIn", () => cancelBrowserSignIn(), "auth_browser_cancel", {}],
    ["appEnvironment", () => appEnvironment(), "app_environment", {}],
  ])("%s sends %s", async (_name, call, cmd, args) => {
    await call();
    expect(fakeBridge.calls).toEqual([{ cmd, args }]);
  });

  it("authSession answers the user or null", async () => {
    fakeBridge.answer("auth_session", aUser());
    await expect(authSession()).resolves.toEqual(aUser());
    fakeBridge.answer("auth_session", null);
    await expect(authSession()).resolves.toBeNull();
  });

  it.each<[string, () => Promise<unknown>, string]>([
    ["revealFile", () => revealFile("/x"), "file_reveal"],
    ["authSession", () => authSession(), "auth_session"],
    ["authSignOut", () => authSignOut(), "auth_sign_out"],
    ["cancelBrowserSignIn", () => cancelBrowserSignIn(), "auth_browser_cancel"],
  ])("%s passes the host's text on", async (_name, call, cmd) => {
    fakeBridge.fail(cmd, "That file is no longer there.");
    await expect(call()).rejects.toBe("That file is no longer there.");
  });

  it.each<[string, () => Promise<unknown>, string]>([
    ["setUnreadCount", () => setUnreadCount(1), "set_unread"],
    ["openExternal", () => openExternal("file:///etc/passwd"), "plugin:opener|open_url"],
  ])("%s ignores a failure", async (_name, call, cmd) => {
    fakeBridge.fail(cmd, "Not allowed");
    await expect(call()).resolves.toBeUndefined();
    expect(fakeBridge.callsOf(cmd)).toHaveLength(1);
  });

  it("openExternal sends the opener's command with the url alone", async () => {
    await openExternal("https://example.com/a");
    expect(fakeBridge.calls).toEqual([{ cmd: "plugin:opener|open_url", args: { url: "https://example.com/a" } }]);
  });
});

describe("browserSignIn", () => {
  it("starts the flow, opens the sign-in page and answers the user of the event", async () => {
    fakeBridge.answer("auth_browser_start", PAGE);
    const signIn = browserSignIn("ana@example.com");
    await settle();
    expect(fakeBridge.callsOf("auth_browser_start")[0].args).toEqual({ email: "ana@example.com" });
    expect(fakeBridge.callsOf("plugin:opener|open_url")[0].args).toEqual({ url: PAGE });
    expect(fakeBridge.listenerCount("auth:browser")).toBe(1);

    fakeBridge.emit("auth:browser", { user: aUser() });
    await expect(signIn).resolves.toEqual(aUser());
    expect(fakeBridge.listenerCount("auth:browser")).toBe(0);
  });

  it.each([
    ["the event's error", { error: "That sign-in expired. Try again." }, "That sign-in expired. Try again."],
    ["a fixed text without an error", {}, "The browser sign-in did not finish."],
    ["a fixed text for a null user", { user: null }, "The browser sign-in did not finish."],
    ["a fixed text for an empty error", { error: "" }, "The browser sign-in did not finish."],
  ])("fails with %s and leaves no subscription", async (_name, payload, message) => {
    fakeBridge.answer("auth_browser_start", PAGE);
    const signIn = browserSignIn("ana@example.com");
    await settle();
    fakeBridge.emit("auth:browser", payload);
    const error = await signIn.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe(message);
    expect(fakeBridge.listenerCount("auth:browser")).toBe(0);
  });

  it("settles on the first event only", async () => {
    fakeBridge.answer("auth_browser_start", PAGE);
    const signIn = browserSignIn("ana@example.com");
    await settle();
    fakeBridge.emit("auth:browser", { user: aUser({ id: "first" }) });
    fakeBridge.emit("auth:browser", { user: aUser({ id: "second" }) });
    await expect(signIn).resolves.toMatchObject({ id: "first" });
  });

  it.each([
    ["a text", "Enter your email address.", "Enter your email address."],
    ["an Error", new Error("Could not start the sign-in listener: busy"), "Could not start the sign-in listener: busy"],
  ])("when the start fails with %s, fails with it and leaves no subscription", async (_name, reason, message) => {
    fakeBridge.fail("auth_browser_start", reason);
    const error = await browserSignIn("nope").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe(message);
    expect(fakeBridge.listenerCount("auth:browser")).toBe(0);
    expect(fakeBridge.callsOf("plugin:opener|open_url")).toHaveLength(0);
  });

  it("subscribes before it starts the flow", async () => {
    let listenersAtStart = -1;
    fakeBridge.on("auth_browser_start", () => {
      listenersAtStart = fakeBridge.listenerCount("auth:browser");
      return PAGE;
    });
    void browserSignIn("ana@example.com").catch(() => {});
    await settle();
    expect(listenersAtStart).toBe(1);
  });
  it("a cancel ends the flow at once: it fails with \"cancelled\" and leaves no subscription", async () => {
    fakeBridge.answer("auth_browser_start", PAGE);
    const signIn = browserSignIn("ana@example.com");
    await settle();
    await cancelBrowserSignIn();
    await expect(signIn).rejects.toThrow(/^cancelled$/);
    expect(fakeBridge.listenerCount("auth:browser")).toBe(0);
    expect(fakeBridge.callsOf("auth_browser_cancel")).toHaveLength(1);
  });

  it("a newer flow replaces the older one, whose subscription goes", async () => {
    fakeBridge.answer("auth_browser_start", PAGE);
    const older = browserSignIn("ana@example.com");
    await settle();
    const newer = browserSignIn("bo@example.com");
    await expect(older).rejects.toThrow(/^cancelled$/);
    await settle();
    expect(fakeBridge.listenerCount("auth:browser")).toBe(1);
    fakeBridge.emit("auth:browser", { user: aUser({ id: "bo" }) });
    await expect(newer).resolves.toMatchObject({ id: "bo" });
    expect(fakeBridge.listenerCount("auth:browser")).toBe(0);
  });

  it("a flow called off while its start is out opens no browser", async () => {
    let started!: (url: string) => void;
    fakeBridge.on("auth_browser_start", () => new Promise<string>((resolve) => (started = resolve)));
    const signIn = browserSignIn("ana@example.com");
    await settle();
    await cancelBrowserSignIn();
    started(PAGE);
    await expect(signIn).rejects.toThrow(/^cancelled$/);
    await settle();
    expect(fakeBridge.callsOf("plugin:opener|open_url")).toHaveLength(0);
    expect(fakeBridge.listenerCount("auth:browser")).toBe(0);
  });
});
