import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { HudScreen } from "../HudScreen";
import { Logo } from "../Logo";
import { Badge } from "./basic";
import { Button } from "./button";
import { CommandDialog, CommandInput, CommandList } from "./command";
import { Switch, ToggleGroup, ToggleGroupItem } from "./controls";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogTitle,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogTitle,
} from "./dialog";
import { DropdownMenu, DropdownMenuTrigger } from "./menu";
import { Hint, LazyHint, TooltipProvider } from "./overlays";
import { Select, SelectTrigger, SelectValue } from "./select";
import { Progress, Tabs, TabsContent, TabsList, TabsTrigger } from "./tabs";
import { stubResizeObserver } from "../testing/resizeObserver";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const tick = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe("primitives", () => {
  it.each([
    [{}, "default", "default"],
    [{ variant: "outline", size: "icon-sm" }, "outline", "icon-sm"],
    [{ variant: "link", size: "lg" }, "link", "lg"],
  ] as const)("Button %j carries data-slot, data-variant %s and data-size %s", (props, variant, size) => {
    render(<Button {...props} className="mine" aria-label="Go" />);
    const button = screen.getByRole("button", { name: "Go" });
    expect(button.dataset).toMatchObject({ slot: "button", variant, size });
    expect(button.className.split(" ").at(-1)).toBe("mine");
  });

  it("Button and Badge lend their look to their only child", () => {
    render(
      <>
        <Button asChild variant="ghost">
          <a href="#x">Link</a>
        </Button>
        <Badge asChild variant="secondary">
          <a href="#y">Tag</a>
        </Badge>
      </>,
    );
    expect(screen.getByRole("link", { name: "Link" }).dataset).toMatchObject({ slot: "button", variant: "ghost" });
    expect(screen.getByRole("link", { name: "Tag" }).dataset).toMatchObject({ slot: "badge", variant: "secondary" });
  });

  it("Switch and ToggleGroup mark their parts", () => {
    const { container } = render(
      <>
        <Switch size="sm" aria-label="On" />
        <ToggleGroup type="single" variant="outline" size="sm" spacing={0}>
          <ToggleGroupItem value="a">A</ToggleGroupItem>
        </ToggleGroup>
      </>,
    );
    expect(screen.getByRole("switch").dataset).toMatchObject({ slot: "switch", size: "sm" });
    expect(container.querySelector('[data-slot="switch-thumb"]')).not.toBeNull();
    const item = container.querySelector('[data-slot="toggle-group-item"]') as HTMLElement;
    expect(item.dataset).toMatchObject({ variant: "outline", size: "sm" });
    expect(container.querySelector('[data-slot="toggle-group"]')!.getAttribute("data-spacing")).toBe("0");
  });

  it("a dialog has a Close button, a footer Close, and ignores clicks in the toast area", async () => {
    render(
      <>
        <div data-sonner-toaster="">
          <button>toast</button>
        </div>
        <Dialog defaultOpen>
          <DialogContent>
            <DialogTitle>Title</DialogTitle>
            <DialogDescription>Words</DialogDescription>
            <DialogFooter showCloseButton />
          </DialogContent>
        </Dialog>
      </>,
    );
    await tick();
    const dialog = screen.getByRole("dialog");
    expect(dialog.dataset.slot).toBe("dialog-content");
    expect(screen.getAllByRole("button", { name: "Close" })).toHaveLength(2);
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    await user.click(screen.getByText("toast"));
    expect(screen.queryByRole("dialog")).not.toBeNull();
    await user.click(document.querySelector('[data-slot="dialog-overlay"]')!);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("an alert dialog's action and cancel are buttons with the look of a plain Button", async () => {
    render(
      <>
        <Button>Plain</Button>
        <Button variant="outline">Plain outline</Button>
        <AlertDialog defaultOpen>
          <AlertDialogContent size="sm">
            <AlertDialogTitle>Sure?</AlertDialogTitle>
            <AlertDialogDescription>Words</AlertDialogDescription>
            <AlertDialogFooter>
              <AlertDialogCancel>No</AlertDialogCancel>
              <AlertDialogAction>Yes</AlertDialogAction>
            </AlertDialogFooter>
          </AlertDialogContent>
        </AlertDialog>
      </>,
    );
    await tick();
    const look = (el: HTMLElement) => ({ ...el.dataset, className: el.className });
    const [plain, plainOutline] = document.querySelectorAll<HTMLElement>("body > div > button");
    const dialog = screen.getByRole("alertdialog");
    expect(dialog.dataset).toMatchObject({ slot: "alert-dialog-content", size: "sm" });
    expect(look(screen.getByRole("button", { name: "Yes" }))).toEqual(look(plain));
    expect(look(screen.getByRole("button", { name: "No" }))).toEqual(look(plainOutline));
  });

  it("a dialog can refuse to close on an outside click", async () => {
    render(
      <Dialog defaultOpen>
        <DialogContent closeOnOutsideClick={false} showCloseButton={false}>
          <DialogTitle>Stay</DialogTitle>
          <DialogDescription>Words</DialogDescription>
        </DialogContent>
      </Dialog>,
    );
    await tick();
    expect(screen.queryByRole("button", { name: "Close" })).toBeNull();
    await userEvent.setup({ pointerEventsCheck: 0 }).click(document.querySelector('[data-slot="dialog-overlay"]')!);
    expect(screen.queryByRole("dialog")).not.toBeNull();
  });

  it("a button that triggers a hint or a menu keeps its own slot and look", () => {
    render(
      <TooltipProvider>
        <Hint label="More">
          <Button>Hinted</Button>
        </Hint>
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="outline">Menu</Button>
          </DropdownMenuTrigger>
        </DropdownMenu>
        <DropdownMenu>
          <DropdownMenuTrigger>Plain</DropdownMenuTrigger>
        </DropdownMenu>
      </TooltipProvider>,
    );
    expect(screen.getByRole("button", { name: "Hinted" }).dataset.slot).toBe("button");
    expect(screen.getByRole("button", { name: "Menu" }).dataset).toMatchObject({ slot: "button", variant: "outline" });
    expect(screen.getByRole("button", { name: "Plain" }).dataset.slot).toBe("dropdown-menu-trigger");
  });

  it("a lazy hint makes its tooltip only once the pointer or the focus reaches the button, which keeps working", async () => {
    stubResizeObserver();
    const clicks = vi.fn();
    render(
      <TooltipProvider>
        {["One", "Two", "Three"].map((name) => (
          <LazyHint key={name} label={`${name} hint`}>
            <button type="button" onClick={() => clicks(name)}>
              {name}
            </button>
          </LazyHint>
        ))}
      </TooltipProvider>,
    );
    // The tooltip's trigger carries its state; a hint not reached has none.
    const made = () => [...document.querySelectorAll("button[data-state]")].map((b) => b.textContent);
    expect(made()).toEqual([]);
    const user = userEvent.setup();
    await user.hover(screen.getByRole("button", { name: "Two" }));
    expect(made()).toEqual(["Two"]);
    await user.pointer({ target: screen.getByRole("button", { name: "Two" }), coords: { x: 2, y: 2 } });
    expect((await screen.findByRole("tooltip")).textContent).toContain("Two hint");
    await user.click(screen.getByRole("button", { name: "Two" }));
    expect(clicks).toHaveBeenCalledWith("Two");
    await user.unhover(screen.getByRole("button", { name: "Two" }));

    // The keyboard's focus stays on the button made anew, which shows its hint.
    act(() => screen.getByRole("button", { name: "Three" }).focus());
    expect(made()).toEqual(["Two", "Three"]);
    expect(document.activeElement?.textContent).toBe("Three");
    expect((await screen.findByRole("tooltip")).textContent).toContain("Three hint");
    await user.keyboard("{Enter}");
    expect(clicks).toHaveBeenLastCalledWith("Three");
  });

  it("the command dialog carries its hidden title and description", async () => {
    stubResizeObserver();
    render(
      <CommandDialog open>
        <CommandInput placeholder="Jump to" />
        <CommandList />
      </CommandDialog>,
    );
    await tick();
    const dialog = screen.getByRole("dialog", { name: "Command Palette" });
    expect(dialog).toHaveAccessibleDescription("Search for a command to run...");
  });

  it("a select trigger takes its name from its labelled row unless it has its own", async () => {
    render(
      <>
        <div role="group" aria-labelledby="row-title">
          <span id="row-title">Text size</span>
          <Select defaultValue="100">
            <SelectTrigger>
              <SelectValue />
            </SelectTrigger>
          </Select>
        </div>
        <div role="group" aria-labelledby="row-two">
          <span id="row-two">Other</span>
          <Select>
            <SelectTrigger aria-label="Own name">
              <SelectValue />
            </SelectTrigger>
          </Select>
        </div>
      </>,
    );
    expect(screen.getByRole("combobox", { name: "Text size" }).dataset.slot).toBe("select-trigger");
    expect(screen.getByRole("combobox", { name: "Own name" })).toBeInTheDocument();
  });

  it.each([
    ["sm", 32],
    ["md", 40],
    ["lg", 48],
    ["xl", 64],
  ] as const)("Logo %s is %i px high and named Torvane", (size, height) => {
    render(<Logo size={size} surface="dark" />);
    const logo = screen.getByRole("img", { name: "Torvane" });
    expect(logo.getAttribute("height")).toBe(String(height));
    expect(logo.getAttribute("width")).toBe(String(Math.round((height * 203) / 97)));
    expect(logo.getAttribute("viewBox")).toBe("0 0 203 97");
    expect(logo.dataset.surface).toBe("dark");
  });

  it("HudScreen wraps its content in the fitted frame", () => {
    const { container } = render(<HudScreen className="bv-app">x</HudScreen>);
    const screenEl = container.firstElementChild!;
    expect(screenEl.className).toBe("hud hud-screen bv-app");
    expect(screenEl.firstElementChild!.className).toBe("hud-screen-fit");
  });

  it("Tabs mark the active trigger for the frame's underline", async () => {
    render(
      <Tabs defaultValue="a">
        <TabsList aria-label="Views">
          <TabsTrigger value="a">Messages</TabsTrigger>
          <TabsTrigger value="b">Pins</TabsTrigger>
        </TabsList>
        <TabsContent value="a">first</TabsContent>
        <TabsContent value="b">second</TabsContent>
      </Tabs>,
    );
    expect(screen.getByRole("tablist").dataset.slot).toBe("tabs-list");
    await userEvent.click(screen.getByRole("tab", { name: "Pins" }));
    expect(screen.getByRole("tab", { name: "Pins" }).dataset.state).toBe("active");
    expect(screen.getByRole("tab", { name: "Messages" }).dataset.state).toBe("inactive");
    expect(screen.getByRole("tabpanel").textContent).toBe("second");
  });

  it.each([
    [42, "42%"],
    [-5, "0%"],
    [140, "100%"],
    [null, "0%"],
  ] as const)("Progress %s fills %s of its track", (value, width) => {
    render(<Progress value={value} aria-label="Upload" />);
    const bar = screen.getByRole("progressbar", { name: "Upload" });
    expect(bar.dataset.slot).toBe("progress");
    expect((bar.querySelector('[data-slot="progress-indicator"]') as HTMLElement).style.width).toBe(width);
  });
});
