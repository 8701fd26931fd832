import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const shown = vi.hoisted(() => [] as ShownToast[]);
vi.mock("../../ui/toast", async () => (await import("../../prefs/testSupport")).recordingToastModule(shown));

import { ApiError } from "../../core/api";
import type { Channel, MemberEntry } from "../../core/records";
import { aChannel, aPerson } from "../../core/testing/builders";
import { fakeApi, renderInChat, type FakeApi } from "../../core/testing/chatView";
import { stubResizeObserver } from "../../core/testing/observers";
import type { ShownToast } from "../../prefs/testSupport";
import { Dialog, DialogContent } from "../../ui/primitives/dialog";
import { ChannelDetailsDialog } from "./ChannelDetailsDialog";

const ME = "u-ana";
const member = (userId: string, name: string, channelRole?: "admin" | "member"): MemberEntry => ({
  ...aPerson({ userId, name }),
  channelRole,
});
const ana = member(ME, "Ana Ito", "admin");
const chloe = member("u-chloe", "Chloé Martin", "member");
const dev = member("u-dev", "Dev Rao", "member");

beforeEach(() => {
  shown.length = 0;
  stubResizeObserver();
});
afterEach(() => cleanup());

function open(channel: Channel, api: FakeApi, { start, role = "member" }: { start?: "add" | "leave"; role?: string } = {}) {
  const onClose = vi.fn();
  const view = renderInChat(
    <Dialog open>
      <DialogContent>
        <ChannelDetailsDialog channel={channel} start={start} onClose={onClose} />
      </DialogContent>
    </Dialog>,
    { api, me: ME, state: (s) => ({ ...s, workspace: { ...s.workspace, role }, channels: { [channel.id]: channel } }) },
  );
  return { ...view, onClose };
}

const ops = aChannel({
  id: "c-ops",
  name: "harbour-ops",
  isPrivate: true,
  isMember: true,
  myRole: "admin",
  memberIds: [ME, "u-chloe", "u-dev"],
  createdById: ME,
});

describe("ChannelDetailsDialog", () => {
  it("a plain member sees no Archive and no member buttons; a refused topic keeps the dialog open", async () => {
    const random = aChannel({ id: "c-random", name: "random", isMember: true, myRole: "member", memberIds: [ME, "u-chloe"], topic: "Chat" });
    const api = fakeApi({
      members: async () => ({ items: [{ ...ana, channelRole: "member" }, chloe], nextCursor: null }),
      updateChannel: async () => {
        throw new ApiError(403, "Only members of this channel can change its topic.");
      },
    });
    const v = open(random, api);
    expect(await screen.findByText("Chloé Martin")).toBeInTheDocument();
    expect(screen.getByText("Public channel · 2 members")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Archive" })).toBeNull();
    expect(screen.queryByRole("button", { name: /Remove|Make admin/ })).toBeNull();
    expect(screen.getByRole("button", { name: "Leave" })).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("Topic"), { target: { value: "Anything" } });
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(shown).toContainEqual(expect.objectContaining({ kind: "error", message: "Only members of this channel can change its topic." })));
    expect(v.onClose).not.toHaveBeenCalled();
  });

  it("the maker makes an admin and removes a member, each with its toast", async () => {
    const api = fakeApi({
      members: async () => ({ items: [ana, chloe, dev], nextCursor: null }),
      setChannelRole: async () => ({}),
      removeMember: async () => ({}),
    });
    open(ops, api);
    const chloeRow = (await screen.findByText("Chloé Martin")).closest("li")!;
    await userEvent.click(chloeRow.querySelector("button")!);
    expect(api.setChannelRole).toHaveBeenCalledWith("c-ops", "u-chloe", "admin");
    await waitFor(() => expect(shown).toContainEqual(expect.objectContaining({ message: "Chloé Martin is an admin of #harbour-ops" })));
    const devRow = (await screen.findByText("Dev Rao")).closest("li")!;
    await userEvent.click([...devRow.querySelectorAll("button")].find((b) => b.textContent === " Remove")!);
    expect(api.removeMember).toHaveBeenCalledWith("c-ops", "u-dev");
    await waitFor(() => expect(shown).toContainEqual(expect.objectContaining({ message: "Dev Rao removed from #harbour-ops" })));
    expect(document.querySelector(".bv-people-list")).toHaveAttribute("data-rows", "3");
  });

  it("notify and mute send their change without touching the store; a failure snaps back", async () => {
    const api = fakeApi({
      members: async () => ({ items: [ana], nextCursor: null }),
      channelNotifications: async () => {
        throw new Error("Nope.");
      },
    });
    const v = open({ ...ops, notify: "default" }, api);
    const select = screen.getByLabelText("Notify me about");
    expect(screen.getByRole("option", { name: "My default (mentions)" })).toBeInTheDocument();
    fireEvent.change(select, { target: { value: "nothing" } });
    expect(api.channelNotifications).toHaveBeenCalledWith("c-ops", { notify: "nothing" });
    await waitFor(() => expect(shown).toContainEqual(expect.objectContaining({ kind: "error", message: "Nope." })));
    expect(select).toHaveValue("default");
    await userEvent.click(screen.getByRole("switch", { name: "Mute" }));
    expect(api.channelNotifications).toHaveBeenCalledWith("c-ops", { muted: true });
    expect(v.actions.filter((a) => a.type === "conversations")).toEqual([]);
  });

  it("started with add: the picker without members, then Add <n>", async () => {
    const api = fakeApi({
      members: async () => ({ items: [ana, chloe, dev], nextCursor: null }),
      peoplePage: async () => ({ items: [aPerson({ userId: "u-eli", name: "Eli Moss" }), aPerson({ userId: "u-dev", name: "Dev Rao" })], nextCursor: null }),
      addMembers: async () => ({}),
    });
    const v = open(ops, api, { start: "add" });
    await userEvent.click(await screen.findByText("Eli Moss"));
    await userEvent.click(screen.getByRole("button", { name: "Add 1" }));
    expect(api.addMembers).toHaveBeenCalledWith("c-ops", ["u-eli"]);
    await waitFor(() => expect(v.onClose).toHaveBeenCalled());
    expect(shown).toContainEqual(expect.objectContaining({ kind: "success", message: "Added" }));
  });

  it("leaving meets LAST_ADMIN: the hand-over form, then leave with the new admin", async () => {
    const api = fakeApi({
      // More members than the first page holds: only the service's answer tells.
      members: async () => ({ items: [ana, chloe, dev], nextCursor: "p2", total: 60 }),
      leave: async (_id: string, admin?: string) => {
        if (!admin) throw new ApiError(409, "You are the last admin.", "LAST_ADMIN");
        return {};
      },
    });
    const v = open(ops, api, { start: "leave" });
    await userEvent.click(await screen.findByRole("button", { name: "Leave" }));
    expect(await screen.findByText("You're the last admin of #harbour-ops")).toBeInTheDocument();
    expect(screen.getByRole("alertdialog")).toHaveTextContent("59 people are still in it: Chloé Martin, Dev Rao and 57 more.");
    // The hand-over list fills once its members are in: on a busy machine, a moment after the text above.
    const devRow = await waitFor(() => {
      const row = [...screen.getByRole("alertdialog").querySelectorAll("li")].find((li) => li.textContent?.includes("Dev Rao"));
      expect(row?.querySelector("button")).toBeTruthy();
      return row!;
    });
    await userEvent.click(devRow.querySelector("button")!);
    expect(api.leave).toHaveBeenLastCalledWith("c-ops", "u-dev");
    await waitFor(() => expect(v.onClose).toHaveBeenCalled());
    expect(shown).toContainEqual(expect.objectContaining({ message: "You left #harbour-ops — Dev Rao is an admin of it now" }));
  });

  it("a maker with all members loaded sees the last-admin form at once; alone in it, a plain leave", async () => {
    const api = fakeApi({ members: async () => ({ items: [ana, chloe], nextCursor: null }) });
    open(ops, api, { start: "leave" });
    expect(await screen.findByText("You're the last admin of #harbour-ops")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("radio", { name: /Remove everyone/ }));
    expect(screen.getByRole("button", { name: "Check again" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Archive instead" })).toBeInTheDocument();
    cleanup();
    open(ops, fakeApi({ members: async () => ({ items: [ana], nextCursor: null }) }), { start: "leave" });
    expect(await screen.findByText("Leave #harbour-ops?")).toBeInTheDocument();
  });

  it("a workspace owner may restore an archived channel they did not make", async () => {
    const old = aChannel({ id: "c-old", name: "old-harbour", archived: true, isMember: false, createdById: "u-x", memberIds: ["u-x"] });
    const api = fakeApi({ members: async () => ({ items: [], nextCursor: null }), archive: async () => ({}) });
    const v = open(old, api, { role: "owner" });
    await userEvent.click(screen.getByRole("button", { name: "Restore" }));
    expect(await screen.findByText("Restore #old-harbour?")).toBeInTheDocument();
    await userEvent.click(await screen.findByRole("button", { name: "Restore" }));
    expect(api.archive).toHaveBeenCalledWith("c-old", false);
    await waitFor(() => expect(v.onClose).toHaveBeenCalled());
    expect(shown).toContainEqual(expect.objectContaining({ message: "#old-harbour restored" }));
  });
});
