import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

afterEach(cleanup);
import type { ChatState } from "../../core/chatState";
import { aChannel, aPage, aPerson } from "../../core/testing/builders";
import { fakeApi, renderInChat } from "../../core/testing/chatView";
import type { Person, PersonProfile, Profile } from "../../core/records";
import { Dialog, DialogContent } from "../../ui/primitives/dialog";
import { DirectoryDialog } from "./DirectoryDialog";
import { EditProfileDialog } from "./EditProfileDialog";
import { PeoplePicker } from "./PeoplePicker";
import { ProfilePane } from "./ProfilePane";

vi.mock("../../ui/brand/MascotView", async () => (await import("../testing/screens")).fakeMascotModule);
vi.mock("../../ui/brand/AvatarFrame", () => ({
  AvatarFrame: ({ children, level }: { children: unknown; level: number }) => <div data-frame={level}>{children as never}</div>,
}));
const opened: string[] = [];
vi.mock("../../core/opener", () => ({ openUrl: async (url: string) => void opened.push(url) }));
const toasts: Array<[string, string]> = [];
vi.mock("../../ui/toast", () => ({
  toast: new Proxy({}, { get: (_, kind: string) => (text: string) => void toasts.push([kind, text]) }),
}));

beforeEach(() => {
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
  opened.length = 0;
  toasts.length = 0;
});

const ana = aPerson({ userId: "u1", name: "Ana Ito", timezone: "Europe/Stockholm" });
const chloe = aPerson({ userId: "u3", name: "Chloé Dubois", title: "Engineer", timezone: "Asia/Tokyo" });
const odd = aPerson({ userId: "u4", name: "Odd Zone", timezone: "Mars/Olympus" });
const withPeople = (...people: Person[]) => (s: ChatState): ChatState => ({
  ...s,
  people: Object.fromEntries(people.map((p) => [p.userId, p])),
});

describe("DirectoryDialog", () => {
  it("lists pages as people, shows local times only for zones the system knows, and opens a DM after merging it", async () => {
    const dm = aChannel({ id: "d9", kind: "dm", memberIds: ["u1", "u3"] });
    const api = fakeApi({
      peoplePage: async () => aPage([ana, chloe, odd], { total: 3 }),
      openDm: async () => dm,
    });
    const onOpen = vi.fn();
    const onClose = vi.fn();
    const view = renderInChat(<Dialog open><DialogContent><DirectoryDialog onOpen={onOpen} onClose={onClose} /></DialogContent></Dialog>, { api });
    const rows = await screen.findAllByRole("listitem");
    expect(rows).toHaveLength(3);
    expect(screen.getByText("3 in Harbour")).toBeInTheDocument();
    expect(within(rows[0]).getByRole("button", { name: "Ana Ito (you)" })).toBeInTheDocument();
    expect(rows[1].textContent).toMatch(/member · \d{1,2}:\d\d( [AP]M)? local/);
    expect(rows[2].textContent).not.toMatch(/local/);
    expect(view.state.people.u3?.name).toBe("Chloé Dubois");
    expect(api.peoplePage).toHaveBeenCalledWith({ q: undefined, cursor: null, limit: 50 });

    await userEvent.click(within(rows[1]).getByRole("button", { name: "Message" }));
    await waitFor(() => expect(onOpen).toHaveBeenCalledWith("d9"));
    const kinds = view.actions.map((a) => a.type);
    expect(kinds.indexOf("conversations")).toBeLessThan(kinds.indexOf("open"));
    expect(view.state.channels.d9).toBeDefined();
    expect(onClose).toHaveBeenCalled();
  });

  it("falls back to Everybody without a total, and says when nobody matches", async () => {
    const api = fakeApi({ peoplePage: async () => aPage<Person>([], { nextCursor: null }) });
    renderInChat(<Dialog open><DialogContent><DirectoryDialog onOpen={vi.fn()} onClose={vi.fn()} /></DialogContent></Dialog>, { api });
    expect(await screen.findByText("Everybody in Harbour")).toBeInTheDocument();
    await userEvent.type(screen.getByLabelText("Search by name"), "zed");
    expect(await screen.findByText("Nobody matches “zed”.")).toBeInTheDocument();
  });
});

describe("PeoplePicker", () => {
  it("puts the user first, leaves out the excluded, toggles ids and says when nobody is there", async () => {
    const api = fakeApi({ peoplePage: async () => aPage([chloe, odd, ana]) });
    const onChange = vi.fn();
    const view = renderInChat(<PeoplePicker exclude={["u4"]} selected={["u3"]} onChange={onChange} />, { api });
    await screen.findByText("Chloé Dubois");
    const rows = document.querySelectorAll(".bv-person-row");
    expect([...rows].map((r) => r.textContent)).toEqual([expect.stringContaining("Ana Ito (you)"), expect.stringContaining("Chloé")]);
    await userEvent.click(within(rows[0] as HTMLElement).getByRole("checkbox"));
    expect(onChange).toHaveBeenLastCalledWith(["u3", "u1"]);
    await userEvent.click(within(rows[1] as HTMLElement).getByRole("checkbox"));
    expect(onChange).toHaveBeenLastCalledWith([]);
    view.unmount();

    renderInChat(<PeoplePicker exclude={["u1"]} selected={[]} onChange={vi.fn()} />, { api: fakeApi({ peoplePage: async () => aPage([ana]) }) });
    expect(await screen.findByText("Nobody else here yet.")).toBeInTheDocument();
  });
});

describe("ProfilePane", () => {
  const profile: PersonProfile = { ...chloe, email: "c?cc=x@y.example", phone: "+46 (70) 123-45 67", location: "Lyon", bio: null };

  it("overlays the store's person on the profile and opens plain contact links", async () => {
    const api = fakeApi({ person: async () => ({ ...profile, name: "Old Name", designation: "Staff engineer" }) });
    renderInChat(<ProfilePane userId="u3" onSetStatus={vi.fn()} />, { api, state: withPeople(ana, chloe) });
    expect(await screen.findByText("Staff engineer")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Chloé Dubois" })).toBeInTheDocument();
    expect(screen.getByLabelText("Chloé Dubois's profile")).toBeInTheDocument();
    expect(screen.getByText("Offline")).toBeInTheDocument();
    expect(screen.getByText(/local time/)).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: /Email address/ }));
    await userEvent.click(screen.getByRole("button", { name: /Phone/ }));
    expect(opened).toEqual(["mailto:c%3Fcc%3Dx@y.example", "tel:+46701234567"]);
    expect(screen.getByText("Lyon")).toBeInTheDocument();
  });

  it("keeps what the store knows when the profile fails, and shows oops with nothing known", async () => {
    const first = renderInChat(<ProfilePane userId="u3" onSetStatus={vi.fn()} />, {
      api: fakeApi({ person: async () => { throw new Error("Gone fishing"); } }),
      state: withPeople(ana, chloe),
    });
    expect(await screen.findByText("Nothing shared.")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Chloé Dubois" })).toBeInTheDocument();
    first.unmount();

    renderInChat(<ProfilePane userId="u9" onSetStatus={vi.fn()} />, {
      api: fakeApi({ person: async () => { throw new Error(""); } }),
    });
    expect(await screen.findByText("Could not load this profile.")).toBeInTheDocument();
    expect(document.querySelector('[data-mood="oops"]')).not.toBeNull();
  });

  it("hides the local time for a zone the system does not know", async () => {
    renderInChat(<ProfilePane userId="u4" onSetStatus={vi.fn()} />, {
      api: fakeApi({ person: async () => odd }),
      state: withPeople(ana, odd),
    });
    await screen.findByText("Nothing shared.");
    expect(screen.queryByText(/local time/)).toBeNull();
  });
});

describe("EditProfileDialog", () => {
  const mine: Profile = {
    name: "Ana Ito",
    designation: null,
    pronouns: null,
    phone: "+46 70 123 45 67",
    locationCity: null,
    locationCountry: null,
    timezone: "Europe/Stockholm",
    image: null,
  };

  function open(api = fakeApi({ myProfile: async () => mine, phoneShown: async () => false })) {
    const onSaved = vi.fn();
    const onOpenChange = vi.fn();
    const view = renderInChat(<EditProfileDialog open onOpenChange={onOpenChange} onSaved={onSaved} />, { api });
    return { ...view, onSaved, onOpenChange };
  }

  it("saves without a change: no PATCH, the toast, and closes", async () => {
    const v = open();
    await waitFor(() => expect(screen.getByLabelText("Full name")).toHaveValue("Ana Ito"));
    await userEvent.click(screen.getByRole("button", { name: /Save changes/ }));
    await waitFor(() => expect(v.onOpenChange).toHaveBeenCalledWith(false));
    expect(v.api.updateProfile).not.toHaveBeenCalled();
    expect(v.api.showPhone).not.toHaveBeenCalled();
    expect(toasts).toContainEqual(["saved", "Profile saved"]);
  });

  it("sends only the phone switch when only it changed", async () => {
    const api = fakeApi({
      myProfile: async () => mine,
      phoneShown: async () => false,
      showPhone: async () => {},
      updateProfile: async () => ({ ...mine, timezone: null }),
    });
    const v = open(api);
    await waitFor(() => expect(screen.getByRole("switch")).not.toBeDisabled());
    await userEvent.click(screen.getByRole("switch"));
    await userEvent.click(screen.getByRole("button", { name: /Save changes/ }));
    await waitFor(() => expect(v.onOpenChange).toHaveBeenCalledWith(false));
    expect(api.showPhone).toHaveBeenCalledWith(true);
    expect(api.updateProfile).not.toHaveBeenCalled();
  });

  it("refuses a short name before any request", async () => {
    const v = open();
    const name = await screen.findByLabelText("Full name");
    await waitFor(() => expect(name).toHaveValue("Ana Ito"));
    await userEvent.clear(name);
    await userEvent.type(name, "  a");
    await userEvent.click(screen.getByRole("button", { name: /Save changes/ }));
    expect(await screen.findByText("Your name needs at least 2 characters.")).toBeInTheDocument();
    expect(v.api.updateProfile).not.toHaveBeenCalled();
  });

  it("takes a saved profile as loaded when the phone PATCH then fails, and stays open", async () => {
    const api = fakeApi({
      myProfile: async () => mine,
      phoneShown: async () => false,
      updateProfile: async (changes: Partial<Profile>) => ({ ...mine, ...changes }),
      showPhone: async () => {
        throw new Error("Phone setting failed");
      },
    });
    const v = open(api);
    const title = await screen.findByLabelText("Title");
    await waitFor(() => expect(screen.getByRole("switch")).not.toBeDisabled());
    await userEvent.type(title, "Lead");
    fireEvent.change(screen.getByLabelText("Time zone"), { target: { value: "none" } });
    await userEvent.click(screen.getByRole("switch"));
    await userEvent.click(screen.getByRole("button", { name: /Save changes/ }));
    expect(await screen.findByText("Phone setting failed")).toBeInTheDocument();
    expect(api.updateProfile).toHaveBeenCalledWith({ designation: "Lead", timezone: null });
    expect(v.onSaved).toHaveBeenCalledWith(expect.objectContaining({ designation: "Lead", timezone: null }));
    expect(v.onOpenChange).not.toHaveBeenCalledWith(false);
    // A second save sends no profile PATCH again: what was saved is what is loaded now.
    api.showPhone.mockResolvedValueOnce(undefined);
    await userEvent.click(screen.getByRole("button", { name: /Save changes/ }));
    await waitFor(() => expect(v.onOpenChange).toHaveBeenCalledWith(false));
    expect(api.updateProfile).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a picture of exactly 10 MiB is sent", "image/png", 10 * 1024 * 1024, null],
    ["one byte more is refused", "image/png", 10 * 1024 * 1024 + 1, "Pictures up to 10 MB."],
    ["a non-picture is refused", "text/plain", 10, "Pick a picture: PNG, JPEG, WebP or GIF."],
  ])("%s", async (_, type, size, refusal) => {
    const api = fakeApi({
      myProfile: async () => mine,
      phoneShown: async () => false,
      uploadPhoto: async () => ({ image: "https://cdn.example/ana.png" }),
    });
    const v = open(api);
    await waitFor(() => expect(screen.getByLabelText("Full name")).toHaveValue("Ana Ito"));
    const file = new File(["x"], "a.png", { type });
    Object.defineProperty(file, "size", { value: size });
    const chooser = screen.getByLabelText("Photo") as HTMLInputElement;
    await userEvent.upload(chooser, file, { applyAccept: false });
    if (refusal) {
      await waitFor(() => expect(toasts).toContainEqual(["error", refusal]));
      expect(api.uploadPhoto).not.toHaveBeenCalled();
    } else {
      await waitFor(() => expect(toasts).toContainEqual(["saved", "Photo updated"]));
      expect(v.onSaved).toHaveBeenCalledWith(expect.objectContaining({ image: "https://cdn.example/ana.png" }));
      expect(screen.getByRole("button", { name: /Remove/ })).toBeInTheDocument();
    }
    expect(chooser.value).toBe("");
  });
});
