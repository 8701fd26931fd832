import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { stubResizeObserver } from "../../ui/testing/resizeObserver";
import { ApiError } from "../../core/api";
import type { ChatState } from "../../core/chatState";
import { aChannel, aPerson, aWorkspace } from "../../core/testing/builders";
import { deferred } from "../../core/testing/deferred";
import { fakeApi, renderInChat, type FakeApi } from "../../core/testing/chatView";
import { inZone } from "../../test/clock";
import { recentInviteesKey } from "./recentInvitees";
import { Dialog, DialogContent } from "../../ui/primitives/dialog";
import { VelmoDialog } from "./VelmoDialog";

const opened: string[] = [];
vi.mock("../../core/opener", () => ({ openUrl: async (url: string) => void opened.push(url) }));
vi.mock("../../core/host", () => ({ appEnvironment: async () => ({ name: "dev", wsBase: "ws://x", siteOrigin: "http://site.test" }) }));
const toasts: Array<[string, string, unknown?]> = [];
vi.mock("../../ui/toast", () => ({
  toast: new Proxy({}, { get: (_, kind: string) => (text: string, options?: unknown) => void toasts.push([kind, text, options]) }),
}));

inZone("Europe/Stockholm");
afterEach(cleanup);
beforeEach(() => {
  toasts.length = 0;
  opened.length = 0;
  localStorage.clear();
  stubResizeObserver();
});

const group = aChannel({ id: "g1", kind: "dm", name: "", memberIds: ["u1", "u2", "u3"] });
const general = aChannel({ id: "c1", name: "general", memberIds: ["u1", "u2"] });
const world = (s: ChatState): ChatState => ({
  ...s,
  channels: { g1: group, c1: general },
  people: {
    u1: aPerson({ userId: "u1", name: "Ana Ito", timezone: "Europe/Stockholm" }),
    u2: aPerson({ userId: "u2", name: "Chloé Marin", timezone: "Europe/Paris" }),
    u3: aPerson({ userId: "u3", name: "Dev Rao", timezone: "Mars/Olympus" }),
  },
});

function open(channelId: string, api: FakeApi, onClose = vi.fn()) {
  renderInChat(
    <Dialog open>
      <DialogContent>
        <VelmoDialog channelId={channelId} onClose={onClose} />
      </DialogContent>
    </Dialog>,
    { api, state: world },
  );
  return onClose;
}

const start = () => screen.getByRole("button", { name: "Start on Google Meet" }) as HTMLButtonElement;

describe("VelmoDialog", () => {
  it("is inert until the calendar answers; a failed check counts as not connected, with the Integrations link", async () => {
    const check = deferred<{ connected: boolean }>();
    open("c1", fakeApi({ velmoCalendar: () => check.promise }));
    expect(start().disabled).toBe(true);
    await act(async () => check.reject(new Error("down")));
    expect(screen.getByText("Google Calendar is not connected")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Start on Google Meet" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Open Integrations" }));
    await waitFor(() => expect(opened).toEqual([`http://site.test/w/${aWorkspace().slug}/settings/integrations`]));
  });

  it("names every wrong address left in the field and sends nothing", async () => {
    const api = fakeApi({ velmoCalendar: async () => ({ connected: true }), startVelmo: async () => ({ meetLink: "https://meet.example.invalid/x" }) });
    open("c1", api);
    await waitFor(() => expect(api.velmoCalendar).toHaveBeenCalled());
    // Nobody to invite yet in a channel: the main button waits.
    await act(async () => {});
    expect(start().disabled).toBe(true);
    const field = screen.getByLabelText("Invite by email");
    fireEvent.change(field, { target: { value: "bad@x" } });
    expect(start().disabled).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    expect(screen.getByText('"bad@x" is not an email address.')).toBeTruthy();
    fireEvent.change(field, { target: { value: "ok@example.com, a@b.c.d nope" } });
    fireEvent.click(start());
    expect(screen.getByText('"a@b.c.d", "nope" are not email addresses.')).toBeTruthy();
    expect(api.startVelmo).not.toHaveBeenCalled();
    expect((field as HTMLInputElement).value).toBe("ok@example.com, a@b.c.d nope");
  });

  it("remembers the invitees before the request, books with the field's words, and toasts with Join", async () => {
    const api = fakeApi({ velmoCalendar: async () => ({ connected: true }), startVelmo: async () => Promise.reject(new ApiError(500, "")) });
    const onClose = open("g1", api);
    await waitFor(() => expect(start().disabled).toBe(false));
    fireEvent.change(screen.getByLabelText("Invite by email"), { target: { value: "Guest@Example.com" } });
    fireEvent.click(start());
    await screen.findByText("The velmo did not start.");
    expect(JSON.parse(localStorage.getItem(recentInviteesKey("w1"))!)).toEqual(["u2", "u3"]);
    expect(api.startVelmo).toHaveBeenCalledWith("g1", { userIds: ["u2", "u3"], emails: ["guest@example.com"], title: undefined, minutes: 30, startsAt: null });
    api.startVelmo.mockResolvedValueOnce({ meetLink: "https://meet.example.invalid/abc" });
    fireEvent.click(start());
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    const [kind, text, options] = toasts.at(-1)!;
    expect([kind, text]).toEqual(["mail", "Velmo started"]);
    (options as { action: { onClick: () => void } }).action.onClick();
    await waitFor(() => expect(opened).toEqual(["https://meet.example.invalid/abc"]));
  });

  it.each([
    ["CALENDAR_RECONNECT", "Google Calendar needs reconnecting", true],
    ["CALENDAR_NOT_CONNECTED", "Google Calendar is not connected", false],
  ])("answers %s with its notice", async (code, notice, formStays) => {
    const api = fakeApi({ velmoCalendar: async () => ({ connected: true }), startVelmo: async () => Promise.reject(new ApiError(409, "No calendar.", code)) });
    open("g1", api);
    await waitFor(() => expect(start().disabled).toBe(false));
    fireEvent.click(start());
    await screen.findByText(notice);
    expect(screen.queryByLabelText("Invite by email") !== null).toBe(formStays);
  });

  it("shows the start in the invited people's zones, unknown zones named as such", async () => {
    open("g1", fakeApi({ velmoCalendar: async () => ({ connected: true }) }));
    await waitFor(() => expect(start().disabled).toBe(false));
    fireEvent.click(screen.getByRole("button", { name: /Schedule/ }));
    expect(screen.getByRole("button", { name: "Book the meeting" })).toBeTruthy();
    expect(screen.getByText("Chloé (Paris)")).toBeTruthy();
    expect(screen.getByText("Dev")).toBeTruthy();
    expect(screen.getByText("time zone unknown")).toBeTruthy();
  });
});
