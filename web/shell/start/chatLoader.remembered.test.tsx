import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { fakeBridge } from "../../core/testing/fakeBridge";
import { AppRoot } from "./AppRoot";
import { WORKSPACE_OBJECT_KEY } from "../signin/remembered";

vi.mock("../../core/bridge", async () => (await import("../../core/testing/fakeBridge")).fakeBridgeModule);
vi.mock("../../ui/brand/MascotView", async () => (await import("../testing/screens")).fakeMascotModule);

// Counts the loads of the chat's module: its factory runs on the first import only.
const chatLoads = vi.hoisted(() => ({ count: 0 }));
vi.mock("./ChatRoot", () => {
  chatLoads.count += 1;
  return { ChatRoot: () => null };
});

afterEach(() => {
  cleanup();
  localStorage.clear();
});

it("the chat's script starts loading during the session check when the last run left a workspace remembered", async () => {
  fakeBridge.reset();
  localStorage.setItem(WORKSPACE_OBJECT_KEY, JSON.stringify({ id: "w1", name: "Harbour", userId: "u1" }));
  fakeBridge.answer("auth_session", new Promise(() => {}));
  render(<AppRoot />);
  expect(await screen.findByText(/Loading Velmo/)).toBeInTheDocument();
  await vi.waitFor(() => expect(chatLoads.count).toBe(1));
});
