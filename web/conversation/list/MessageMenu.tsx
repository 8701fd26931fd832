import { BellIcon, BookmarkIcon, CopyIcon, ForwardIcon, LinkIcon, MailOpenIcon, PencilIcon, PinIcon, TrashIcon } from "lucide-react";
import { useRef, type ReactNode } from "react";
import type { Message } from "../../core/records";
import { REMIND_PRESETS } from "../../shell/time/presets";
import {
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuShortcut,
  DropdownMenuSub,
  DropdownMenuSubContent,
  DropdownMenuSubTrigger,
} from "../../ui/primitives/menu";
import { menuEntries, menuKeyAction, type MenuAction, type MenuContext } from "./messageMenu";

const ICONS: Record<MenuAction, ReactNode> = {
  edit: <PencilIcon aria-hidden="true" />,
  unread: <MailOpenIcon aria-hidden="true" />,
  save: <BookmarkIcon aria-hidden="true" />,
  forward: <ForwardIcon aria-hidden="true" />,
  remind: <BellIcon aria-hidden="true" />,
  link: <LinkIcon aria-hidden="true" />,
  linkInMessage: <LinkIcon aria-hidden="true" />,
  copy: <CopyIcon aria-hidden="true" />,
  pin: <PinIcon aria-hidden="true" />,
  delete: <TrashIcon aria-hidden="true" />,
};

export type MessageMenuProps = {
  m: Message;
  ctx: MenuContext;
  /** "remind" with a time; without one, the custom picker. `byKeys`: chosen with the keyboard. */
  onAction: (action: MenuAction, at?: Date, byKeys?: boolean) => void;
  onClose: () => void;
};

/** The "More actions" menu with its keys; every action closes it first. */
export function MessageMenu({ m, ctx, onAction, onClose }: MessageMenuProps) {
  // Whether the user goes through the menu with the keyboard: the last thing done in it was a key.
  const keyed = useRef(false);
  const run = (action: MenuAction, at?: Date) => {
    onClose();
    onAction(action, at, keyed.current);
  };
  return (
    <DropdownMenuContent
      className="bv-msg-menu"
      align="end"
      // The edit box or a dialog takes the focus after an action; the trigger must not take it back.
      onCloseAutoFocus={(e) => e.preventDefault()}
      onPointerMove={() => (keyed.current = false)}
      onKeyDown={(e) => {
        keyed.current = true;
        const action = menuKeyAction(e, m, ctx);
        if (!action) return;
        e.preventDefault();
        e.stopPropagation();
        run(action, action === "remind" ? REMIND_PRESETS[1].at() : undefined);
      }}
    >
      {menuEntries(m, ctx).map((entry, i) => {
        if (entry.kind === "separator") return <DropdownMenuSeparator key={i} />;
        if (entry.kind === "remind") {
          return (
            <DropdownMenuSub key={i}>
              <DropdownMenuSubTrigger>
                {ICONS.remind} Remind me about this
              </DropdownMenuSubTrigger>
              <DropdownMenuSubContent>
                {REMIND_PRESETS.map((preset) => (
                  <DropdownMenuItem key={preset.label} onSelect={() => run("remind", preset.at())}>
                    {preset.label}
                    {preset.label === "In 1 hour" && <DropdownMenuShortcut>M</DropdownMenuShortcut>}
                  </DropdownMenuItem>
                ))}
                <DropdownMenuSeparator />
                <DropdownMenuItem onSelect={() => run("remind")}>Custom…</DropdownMenuItem>
              </DropdownMenuSubContent>
            </DropdownMenuSub>
          );
        }
        return (
          <DropdownMenuItem
            key={i}
            disabled={entry.disabled}
            variant={entry.destructive ? "destructive" : "default"}
            onSelect={() => run(entry.action)}
          >
            {ICONS[entry.action]} {entry.label}
            {entry.hint && <DropdownMenuShortcut>{entry.hint}</DropdownMenuShortcut>}
          </DropdownMenuItem>
        );
      })}
    </DropdownMenuContent>
  );
}
