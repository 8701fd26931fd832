import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { aUser, aWorkspace } from "../../core/testing/builders";
import { fakeBridge } from "../../core/testing/fakeBridge";
import { AppRoot } from "./AppRoot";
import { ChatLoadBoundary, ChatLoadError } from "./chatLoader";
import { serveWorkspaces } from "../testing/screens";

vi.mock("../../core/bridge", async () => (await import("../../core/testing/fakeBridge")).fakeBridgeModule);
vi.mock("../../ui/brand/MascotView", async () => (await import("../testing/screens")).fakeMascotModule);

// Counts the loads of the chat's module: its factory runs on the first import only.
const chatLoads = vi.hoisted(() => ({ count: 0 }));
vi.mock("./ChatRoot", () => {
  chatLoads.count += 1;
  return { ChatRoot: ({ workspace }: { workspace: { name: string } }) => <h1>{workspace.name}</h1> };
});

beforeEach(() => {
  fakeBridge.reset();
  localStorage.clear();
});

afterEach(() => cleanup());

describe("the chat's own script", () => {
  // One page: the module loads once, so the order of these steps matters.
  it("is not loaded for the sign-in screen, then loads once somebody is signed in, before a workspace is chosen", async () => {
    fakeBridge.answer("auth_session", null);
    render(<AppRoot />);
    await screen.findByRole("button", { name: "Continue" });
    expect(chatLoads.count).toBe(0);
    cleanup();

    fakeBridge.reset();
    fakeBridge.answer("auth_session", aUser({ id: "u1" }));
    serveWorkspaces([aWorkspace({ id: "w1", name: "Harbour" }), aWorkspace({ id: "w2", name: "Dock" })]);
    render(<AppRoot />);
    await screen.findByRole("button", { name: /Harbour/ });
    await vi.waitFor(() => expect(chatLoads.count).toBe(1));

    fireEvent.click(screen.getByRole("button", { name: /Dock/ }));
    expect(await screen.findByRole("heading", { name: "Dock" })).toBeInTheDocument();
    expect(chatLoads.count).toBe(1);
  });
});

describe("ChatLoadBoundary", () => {
  function Failing({ failure }: { failure: Error }): never {
    throw failure;
  }

  function Harness({ failure }: { failure: Error }) {
    const [fail, setFail] = useState(true);
    return (
      <ChatLoadBoundary
        fallback={(retry) => (
          <button
            onClick={() => {
              setFail(false);
              retry();
            }}
          >
            Try again
          </button>
        )}
      >
        {fail ? <Failing failure={failure} /> : <p>Chat</p>}
      </ChatLoadBoundary>
    );
  }

  it("offers to try again when the chat's script could not be loaded", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(<Harness failure={new ChatLoadError("gone")} />);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("Chat")).toBeInTheDocument();
  });

  it("lets any other failure go on up", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Harness failure={new Error("render broke")} />)).toThrow("render broke");
  });
});
