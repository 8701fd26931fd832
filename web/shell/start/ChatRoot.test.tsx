import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, expect, it, vi } from "vitest";
import { drafts } from "../../core/drafts";
import { LocalCache, pageDatabase } from "../../core/localCache";
import { aChannel, aPerson, aUser, aWorkspace } from "../../core/testing/builders";
import { fakeBridge } from "../../core/testing/fakeBridge";
import { TooltipProvider } from "../../ui/primitives/overlays";
import { stubLayoutObservers } from "../testing/layoutObservers";
import { ChatRoot } from "./ChatRoot";

vi.mock("../../core/bridge", async () => (await import("../../core/testing/fakeBridge")).fakeBridgeModule);
vi.mock("../../ui/brand/MascotView", async () => (await import("../testing/screens")).fakeMascotModule);

const ana = aUser({ id: "u1", name: "Ana Ito" });
const harbour = aWorkspace({ id: "w1", name: "Harbour" });

beforeAll(stubLayoutObservers);

beforeEach(async () => {
  fakeBridge.reset();
  // The service never answers: all the chat shows comes from what this device kept.
  fakeBridge.on("api_request", () => new Promise(() => {}));
  drafts.unbind({ flush: false });
  await pageDatabase.clear(() => false);
});

afterEach(() => {
  cleanup();
  drafts.unbind({ flush: false });
});

it("a workspace read ahead shows its sidebar with the Drafts row in the first frame, above the channels", async () => {
  const cache = new LocalCache("u1", "w1");
  await cache.saveSnapshot({
    people: [aPerson({ userId: "u1", name: "Ana Ito" })],
    channels: [aChannel({ id: "c-general", name: "general", isDefault: true })],
    prefs: null,
    saved: [],
    active: "c-general",
  });
  await cache.saveDrafts({ "c-general:": "half a thought" });
  new LocalCache("u1", "w1").readAhead();
  // A reading of the same keys started later answers later; past the next task, all that waited on the first has run.
  await pageDatabase.read(["u1:w1:snapshot", "u1:w1:drafts"]);
  await new Promise((next) => setTimeout(next, 0));

  // No wait after the mount: this is what the first paint shows.
  act(() => {
    render(
      <TooltipProvider>
        <ChatRoot user={ana} workspace={harbour} onSwitch={() => {}} onSignOut={() => {}} />
      </TooltipProvider>,
    );
  });
  const sidebar = screen.getByRole("complementary", { name: "Conversations" });
  const rows = [...sidebar.querySelectorAll(".bv-row-label")].map((e) => e.textContent);
  expect(rows.indexOf("Drafts")).toBeGreaterThanOrEqual(0);
  expect(rows.indexOf("Drafts")).toBeLessThan(rows.indexOf("general"));
});
