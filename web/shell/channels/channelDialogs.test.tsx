import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const shown = vi.hoisted(() => [] as ShownToast[]);
vi.mock("../../ui/toast", async () => (await import("../../prefs/testSupport")).recordingToastModule(shown));

import { ApiError } from "../../core/api";
import { aChannel, aPerson } from "../../core/testing/builders";
import { fakeApi, renderInChat, type FakeApi } from "../../core/testing/chatView";
import { stubResizeObserver } from "../../core/testing/observers";
import type { ShownToast } from "../../prefs/testSupport";
import { Dialog, DialogContent } from "../../ui/primitives/dialog";
import { BrowseDialog, visibleArchived } from "./BrowseDialog";
import { NewChannelDialog, newChannelBody } from "./NewChannelDialog";
import { NewMessageDialog } from "./NewMessageDialog";

const ME = "u-ana";
const people = ["Ana Ito", "Ben Okafor", "Chloé Martin", "Dev Rao", "Eli Moss", "Fay Lund", "Gus Berg", "Hal Nyx", "Ida Wu", "Jon Ek"].map(
  (name, i) => aPerson({ userId: i === 0 ? ME : `u-${i}`, name }),
);

beforeEach(() => {
  shown.length = 0;
  stubResizeObserver();
});
afterEach(() => cleanup());

function open(view: (props: { onClose: () => void; onOpen: (id: string) => void }) => ReactElement, api: FakeApi) {
  const onClose = vi.fn();
  const onOpen = vi.fn();
  const rendered = renderInChat(
    <Dialog open>
      <DialogContent>{view({ onClose, onOpen })}</DialogContent>
    </Dialog>,
    { api, me: ME, state: (s) => ({ ...s, workspace: { ...s.workspace, name: "Harbour Crew" } }) },
  );
  return { ...rendered, onClose, onOpen };
}

const peopleApi = () => ({ peoplePage: async () => ({ items: people, nextCursor: null }) });

describe("NewChannelDialog", () => {
  it.each([
    ["public: no members even after picks", false, ["u-1"], []],
    ["private: the picks", true, ["u-1", "u-2"], ["u-1", "u-2"]],
  ])("%s", (_, isPrivate, picked, memberIds) => {
    expect(newChannelBody("Ops", "", isPrivate, picked)).toEqual({ name: "Ops", topic: "", isPrivate, memberIds });
  });

  it("sends the name as typed, drops picks once Private is off, then opens the channel", async () => {
    const api = fakeApi({ ...peopleApi(), createChannel: async () => aChannel({ id: "c-new", name: "harbour-ops" }) });
    const v = open((p) => <NewChannelDialog {...p} />, api);
    const create = screen.getByRole("button", { name: "Create channel" });
    expect(create).toBeDisabled();
    await userEvent.type(screen.getByLabelText("Name"), " Harbour Ops");
    await userEvent.click(screen.getByRole("switch", { name: "Private" }));
    await userEvent.click(await screen.findByText("Ben Okafor"));
    await userEvent.click(screen.getByRole("switch", { name: "Private" }));
    await userEvent.click(create);
    expect(api.createChannel).toHaveBeenCalledWith({ name: " Harbour Ops", topic: "", isPrivate: false, memberIds: [] });
    await waitFor(() => expect(v.onOpen).toHaveBeenCalledWith("c-new"));
    expect(v.onClose).toHaveBeenCalled();
  });

  it("shows the service's refusal in the dialog and stays open", async () => {
    const api = fakeApi({
      createChannel: async () => {
        throw new ApiError(400, "Use lower case letters, digits and dashes.", "BAD_NAME");
      },
    });
    const v = open((p) => <NewChannelDialog {...p} />, api);
    await userEvent.type(screen.getByLabelText("Name"), "Harbour Ops");
    await userEvent.click(screen.getByRole("button", { name: "Create channel" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Use lower case letters, digits and dashes.");
    expect(v.onClose).not.toHaveBeenCalled();
  });
});

describe("BrowseDialog", () => {
  const general = aChannel({ id: "c-general", name: "general", isMember: true, memberIds: [ME, "u-1"], topic: "Everything" });
  const random = aChannel({ id: "c-random", name: "random", isMember: false, memberIds: ["u-1"] });

  it("lists channels with Joined, count and topic; Join joins, opens and closes", async () => {
    const api = fakeApi({ browse: async () => ({ items: [general, random], nextCursor: null }), join: async () => ({}) });
    const v = open((p) => <BrowseDialog {...p} />, api);
    const row = await screen.findByText("general");
    expect(row.closest("li")).toHaveTextContent("Joined");
    expect(row.closest("li")).toHaveTextContent("2 members · Everything");
    const joins = screen.getAllByRole("button", { name: "Join" });
    expect(joins).toHaveLength(1);
    await userEvent.click(joins[0]);
    expect(api.join).toHaveBeenCalledWith("c-random");
    await waitFor(() => expect(v.onOpen).toHaveBeenCalledWith("c-random"));
    expect(v.onClose).toHaveBeenCalled();
  });

  it("Archived loads once, keeps archived channels that are mine or public, and filters by name", async () => {
    const old = aChannel({ id: "c-old", name: "old-harbour", archived: true, isMember: false, isPrivate: false });
    const secret = aChannel({ id: "c-secret", name: "old-secret", archived: true, isMember: false, isPrivate: true });
    const mine = aChannel({ id: "c-mine", name: "old-mine", archived: true, isMember: true, isPrivate: true });
    expect(visibleArchived({ items: [old, secret, mine, general] }).map((c) => c.id)).toEqual(["c-old", "c-mine"]);
    const api = fakeApi({ browse: async () => ({ items: [], nextCursor: null }), channels: async () => [old, secret, mine] });
    const v = open((p) => <BrowseDialog {...p} />, api);
    await userEvent.click(screen.getByRole("radio", { name: "Archived" }));
    expect(await screen.findByText("old-harbour")).toBeInTheDocument();
    expect(screen.queryByText("old-secret")).toBeNull();
    fireEvent.change(screen.getByPlaceholderText("Search archived channels"), { target: { value: "HARB" } });
    expect(screen.queryByText("old-mine")).toBeNull();
    fireEvent.change(screen.getByPlaceholderText("Search archived channels"), { target: { value: "zzz" } });
    expect(screen.getByText("No archived channels match.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("radio", { name: "All channels" }));
    await userEvent.click(screen.getByRole("radio", { name: "Archived" }));
    expect(api.channels).toHaveBeenCalledTimes(1);
    fireEvent.change(screen.getByPlaceholderText("Search archived channels"), { target: { value: "" } });
    await userEvent.click(screen.getAllByRole("button", { name: "View" })[0]);
    expect(v.onOpen).toHaveBeenCalledWith("c-old");
    expect(v.actions).toContainEqual({ type: "conversations", channels: [old] });
  });

  it("an archived list that fails shows its message", async () => {
    const api = fakeApi({
      browse: async () => ({ items: [], nextCursor: null }),
      channels: async () => {
        throw new Error("");
      },
    });
    open((p) => <BrowseDialog {...p} />, api);
    await userEvent.click(screen.getByRole("radio", { name: "Archived" }));
    expect(await screen.findByText("Could not load them.")).toBeInTheDocument();
  });
});

describe("NewMessageDialog", () => {
  it("opens for one to eight people; nine disable it", async () => {
    const api = fakeApi({ ...peopleApi(), openDm: async () => aChannel({ id: "d-1", kind: "dm", memberIds: [ME, "u-1"] }) });
    const v = open((p) => <NewMessageDialog {...p} />, api);
    const go = screen.getByRole("button", { name: "Open conversation" });
    expect(go).toBeDisabled();
    for (const p of people.slice(1)) await userEvent.click(await screen.findByText(p.name));
    expect(go).toBeDisabled();
    await userEvent.click(screen.getByText("Jon Ek"));
    expect(go).toBeEnabled();
    await userEvent.click(go);
    expect(api.openDm).toHaveBeenCalledWith(people.slice(1, 9).map((p) => p.userId));
    await waitFor(() => expect(v.onOpen).toHaveBeenCalledWith("d-1"));
  });

  it("a failure shows the toast and stays", async () => {
    const api = fakeApi({
      ...peopleApi(),
      openDm: async () => {
        throw new Error("");
      },
    });
    const v = open((p) => <NewMessageDialog {...p} />, api);
    await userEvent.click(await screen.findByText("Ana Ito"));
    await userEvent.click(screen.getByRole("button", { name: "Open conversation" }));
    await act(async () => {});
    expect(shown).toContainEqual(expect.objectContaining({ kind: "error", message: "Could not open it." }));
    expect(v.onClose).not.toHaveBeenCalled();
  });
});
