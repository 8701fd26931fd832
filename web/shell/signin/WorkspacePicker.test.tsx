import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { fakeBridge } from "../../core/testing/fakeBridge";
import { aUser, aWorkspace, okReply } from "../../core/testing/builders";
import type { Workspace } from "../../core/records";
import { confirmSignOut, deferred, serveWorkspaces, shownMood } from "../testing/screens";
import { WorkspacePicker } from "./WorkspacePicker";

vi.mock("../../core/bridge", async () => (await import("../../core/testing/fakeBridge")).fakeBridgeModule);
vi.mock("../../ui/brand/MascotView", async () => (await import("../testing/screens")).fakeMascotModule);

const harbour = aWorkspace({ id: "w1", name: "Harbour", role: "owner" });
const dock = aWorkspace({ id: "w2", name: "dock yard", role: "member" });

let onPick: Mock<(workspace: Workspace) => void>;
let onSignOut: Mock<() => void>;

beforeEach(() => {
  fakeBridge.reset();
  onPick = vi.fn();
  onSignOut = vi.fn();
});
afterEach(cleanup);

async function open(props: { remembered?: string | null; autoPick?: boolean } = {}) {
  render(
    <WorkspacePicker user={aUser({ name: "Ana Ito" })} remembered={props.remembered ?? null} autoPick={props.autoPick} onPick={onPick} onSignOut={onSignOut} />,
  );
  await act(async () => {});
}

describe("WorkspacePicker", () => {
  it("lists every workspace with its position, badge, name and role", async () => {
    serveWorkspaces([harbour, dock]);
    await open();
    expect(screen.getByText("Ana Ito")).toBeInTheDocument();
    expect(screen.getByRole("heading")).toHaveTextContent("Choose your squad.");
    const rows = screen.getAllByRole("button", { name: /Harbour|dock yard/ });
    expect(rows.map((r) => r.className)).toEqual(["bv-ws-row", "bv-ws-row"]);
    expect(within(rows[0]).getByText("01")).toBeInTheDocument();
    expect(within(rows[0]).getByText("HA")).toBeInTheDocument();
    expect(within(rows[0]).getByText("owner")).toBeInTheDocument();
    expect(within(rows[1]).getByText("02")).toBeInTheDocument();
    expect(within(rows[1]).getByText("DO")).toBeInTheDocument();
    expect(shownMood()).toBe("hello");
    expect(onPick).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole("button", { name: "dock yard" }));
    expect(onPick).toHaveBeenCalledWith(dock);
  });

  it("shows the search mascot and a spinner while loading", async () => {
    const answer = deferred<unknown>();
    fakeBridge.on("api_request", () => answer.promise);
    await open();
    expect(screen.getByText("Loading workspaces")).toBeInTheDocument();
    expect(screen.getByRole("status", { name: "Loading" })).toBeInTheDocument();
    expect(shownMood()).toBe("search");
  });

  it.each<[string, Workspace[], string | null, boolean, Workspace | null]>([
    ["the remembered one", [harbour, dock], "w2", true, dock],
    ["the only one", [harbour], null, true, harbour],
    ["the only one when the remembered id is gone", [harbour], "w9", true, harbour],
    ["nothing among several", [harbour, dock], "w9", true, null],
    ["nothing with automatic choice off", [harbour], "w1", false, null],
    ["nothing from an empty list", [], "w1", true, null],
  ])("picks %s by itself", async (_, list, remembered, autoPick, expected) => {
    serveWorkspaces(list);
    await open({ remembered, autoPick });
    if (expected) expect(onPick).toHaveBeenCalledExactlyOnceWith(expected);
    else expect(onPick).not.toHaveBeenCalled();
  });

  it("shows an empty list without an error", async () => {
    serveWorkspaces([]);
    await open();
    expect(screen.getByRole("list", { name: "Workspaces" })).toBeEmptyDOMElement();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows the failure in place of the list and still offers sign-out", async () => {
    serveWorkspaces({ status: 500, message: "Service down" });
    await open();
    expect(screen.getByRole("alert")).toHaveTextContent("Service down");
    expect(screen.queryByRole("list")).toBeNull();
    expect(shownMood()).toBe("oops");
    await confirmSignOut();
    expect(onSignOut).toHaveBeenCalledOnce();
  });

  it("drops an answer that arrives after it closed", async () => {
    const answer = deferred<unknown>();
    fakeBridge.on("api_request", () => answer.promise);
    await open();
    cleanup();
    await act(async () => answer.resolve(okReply([harbour])));
    expect(onPick).not.toHaveBeenCalled();
  });
});
