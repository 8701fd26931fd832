import {
  BellIcon,
  BellOffIcon,
  BookmarkIcon,
  CalendarClockIcon,
  CircleDotIcon,
  CircleIcon,
  HomeIcon,
  LogOutIcon,
  MessageCircleIcon,
  MoonIcon,
  SettingsIcon,
  SmileIcon,
  SquarePenIcon,
  SunIcon,
  TelescopeIcon,
  UserIcon,
  ZapIcon,
  ArrowLeftRightIcon,
} from "lucide-react";
import { useState, type ReactNode } from "react";
import { EmojiView } from "../../conversation/markup/EmojiView";
import { formatTime } from "../../conversation/markup/formats";
import { own } from "../../core/idMap";
import { useChat } from "../../core/useChat";
import { activeStatus } from "../../prefs/status";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuShortcut,
  DropdownMenuSub,
  DropdownMenuSubContent,
  DropdownMenuSubTrigger,
  DropdownMenuTrigger,
} from "../../ui/primitives/menu";
import { Hint, Tooltip, TooltipContent, TooltipTrigger } from "../../ui/primitives/overlays";
import type { Ground } from "../../ui/theme";
import { Avatar } from "../people/Avatar";
import type { OpenDialog, ShellView } from "./dialogs";
import { presenceOf } from "../people/presence";
import { FOCUS_CHOICES, PAUSE_CHOICES } from "../calls/quietChoices";
import { badgeText, railBadges, type Badge } from "./railBadges";
import { keyLabel } from "./Sidebar";
import { StatusCorner } from "./slots";
import { SignOutDialog } from "../signin/SignOutButton";
import { quietState, untilText, useQuietCalls } from "../calls/useQuietCalls";

export type RailProps = {
  view: ShellView;
  onView: (view: ShellView) => void;
  onDialog: (dialog: OpenDialog) => void;
  theme: Ground;
  onTheme: () => void;
  bell: ReactNode;
  account: ReactNode;
};

function RailButton({
  label,
  icon,
  badge,
  active,
  onClick,
}: {
  label: string;
  icon: ReactNode;
  badge?: Badge;
  active: boolean;
  onClick: () => void;
}) {
  return (
    <button type="button" className="bv-rail-button" data-active={active ? "" : undefined} onClick={onClick}>
      <span className="bv-rail-icon">
        {icon}
        {badge && badge.count > 0 && <span className="bv-count bv-rail-count">{badgeText(badge.count)}</span>}
        {badge && badge.count === 0 && badge.dot && <span className="bv-rail-dot" role="img" aria-label="New" />}
      </span>
      <span className="bv-rail-label">{label}</span>
    </button>
  );
}

/** The narrow column at the left: the workspace, the views, and the footer's menus. */
export function Rail({ view, onView, onDialog, theme, onTheme, bell, account }: RailProps) {
  const { state, dispatch } = useChat();
  const badges = railBadges(state);
  const savedOpen = state.pane?.kind === "saved";
  const initials = Array.from(state.workspace.name).slice(0, 2).join("").toUpperCase();
  return (
    <nav className="bv-rail" aria-label="Views">
      <Tooltip>
        <TooltipTrigger asChild>
          <span className="bv-rail-ws" aria-label={state.workspace.name}>
            {initials}
          </span>
        </TooltipTrigger>
        <TooltipContent side="right">{state.workspace.name}</TooltipContent>
      </Tooltip>
      <RailButton label="Home" icon={<HomeIcon aria-hidden="true" />} badge={badges.home} active={view === "home"} onClick={() => onView("home")} />
      <RailButton label="DMs" icon={<MessageCircleIcon aria-hidden="true" />} badge={badges.dms} active={view === "dms"} onClick={() => onView("dms")} />
      <RailButton
        label="Activity"
        icon={<ZapIcon aria-hidden="true" />}
        badge={badges.activity}
        active={view === "activity"}
        onClick={() => onView("activity")}
      />
      <RailButton
        label="Saved"
        icon={<BookmarkIcon aria-hidden="true" />}
        active={savedOpen}
        onClick={() => dispatch({ type: "pane", pane: savedOpen ? null : { kind: "saved" } })}
      />
      <div className="bv-rail-foot">
        {bell}
        <Hint label="New message">
          <button type="button" className="bv-rail-round" aria-label="New message" onClick={() => onDialog({ kind: "dm" })}>
            <SquarePenIcon aria-hidden="true" />
          </button>
        </Hint>
        <Hint label={theme === "dark" ? "Light theme" : "Dark theme"}>
          <button type="button" className="bv-rail-round" aria-label="Theme" onClick={onTheme}>
            {theme === "dark" ? <SunIcon aria-hidden="true" /> : <MoonIcon aria-hidden="true" />}
          </button>
        </Hint>
        {account}
      </div>
    </nav>
  );
}

/** The bell: whether notifications reach the user now, and the pause choices. */
export function BellMenu({ onSchedule }: { onSchedule: () => void }) {
  const { state } = useChat();
  const calls = useQuietCalls();
  const { pausedUntil } = quietState(state.prefs);
  const afterHours = own(state.people, state.me)?.status === "after_hours";
  const quiet = pausedUntil !== null || afterHours;
  const label = pausedUntil
    ? `Notifications paused until ${formatTime(pausedUntil)}`
    : afterHours
      ? "Outside your notification hours"
      : "Notifications on";
  const heading = pausedUntil
    ? `Paused until ${formatTime(pausedUntil)}`
    : afterHours
      ? "Outside your notification hours"
      : "Notifications are on";
  return (
    <DropdownMenu>
      <Hint label={label}>
        <DropdownMenuTrigger asChild>
          <button type="button" className="bv-bell" aria-label={label} data-quiet={quiet ? "" : undefined}>
            {quiet ? <BellOffIcon aria-hidden="true" /> : <BellIcon aria-hidden="true" />}
          </button>
        </DropdownMenuTrigger>
      </Hint>
      <DropdownMenuContent side="right" align="end" className="bv-bell-menu">
        <DropdownMenuLabel>{heading}</DropdownMenuLabel>
        {pausedUntil ? (
          <DropdownMenuItem onSelect={() => void calls.resume()}>
            <BellIcon aria-hidden="true" />
            Resume notifications
          </DropdownMenuItem>
        ) : (
          <>
            {PAUSE_CHOICES.map((choice) => (
              <DropdownMenuItem key={choice.minutes} onSelect={() => void calls.pause(choice.minutes)}>
                <BellOffIcon aria-hidden="true" />
                Pause for {choice.label}
              </DropdownMenuItem>
            ))}
            <DropdownMenuItem onSelect={() => void calls.pauseUntilTomorrow()}>
              <MoonIcon aria-hidden="true" />
              Until tomorrow, 9:00
            </DropdownMenuItem>
          </>
        )}
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={onSchedule}>
          <CalendarClockIcon aria-hidden="true" />
          Notification schedule…
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export type AccountMenuProps = {
  onProfile: () => void;
  onStatus: () => void;
  onPrefs: () => void;
  onSwitch: () => void;
  onSignOut: () => unknown;
};

/** The own face: profile, status, away, pause, focus, preferences and the ways out. */
export function AccountMenu({ onProfile, onStatus, onPrefs, onSwitch, onSignOut }: AccountMenuProps) {
  const { state } = useChat();
  const calls = useQuietCalls();
  const me = own(state.people, state.me);
  const { pausedUntil, focusUntil, away } = quietState(state.prefs);
  const presence = presenceOf(me);
  const status = activeStatus(me);
  const name = me?.name || "You";
  const [signingOut, setSigningOut] = useState(false);
  let statusItem: ReactNode;
  if (!status) statusItem = "Set a status";
  else if (!status.text?.trim()) statusItem = "Edit status";
  else statusItem = status.text;
  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <button type="button" className="bv-me">
            <Avatar person={me} name={name} size={34} online={state.connected} away={away} decorative />
            <StatusCorner person={me} size={34} decorative />
            <span className="bv-sr-only">Account</span>
          </button>
        </DropdownMenuTrigger>
        <DropdownMenuContent side="right" align="end" className="bv-account-menu">
          <DropdownMenuLabel>
            <span className="bv-me-name">{name}</span>
            {presence && (
              <span className="bv-me-presence">
                {presence.glyph} {presence.words}
              </span>
            )}
          </DropdownMenuLabel>
          <DropdownMenuItem onSelect={onProfile}>
            <UserIcon aria-hidden="true" />
            Profile
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={onStatus}>
            {status?.emoji ? (
              <span className="bv-me-emoji">
                <EmojiView e={status.emoji} size={16} titled={false} />
              </span>
            ) : (
              <SmileIcon aria-hidden="true" />
            )}
            {statusItem}
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={() => void calls.setAway(!away)}>
            {away ? <CircleDotIcon aria-hidden="true" /> : <CircleIcon aria-hidden="true" />}
            {away ? "Set yourself as active" : "Set yourself as away"}
          </DropdownMenuItem>
          <DropdownMenuSeparator />
          {pausedUntil ? (
            <DropdownMenuItem onSelect={() => void calls.resume()}>
              <BellIcon aria-hidden="true" />
              Resume notifications
              <DropdownMenuShortcut>{untilText(pausedUntil)}</DropdownMenuShortcut>
            </DropdownMenuItem>
          ) : (
            <DropdownMenuSub>
              <DropdownMenuSubTrigger>
                <BellOffIcon aria-hidden="true" />
                Pause notifications
              </DropdownMenuSubTrigger>
              <DropdownMenuSubContent>
                {PAUSE_CHOICES.map((choice) => (
                  <DropdownMenuItem key={choice.minutes} onSelect={() => void calls.pause(choice.minutes)}>
                    For {choice.label}
                  </DropdownMenuItem>
                ))}
                <DropdownMenuItem onSelect={() => void calls.pauseUntilTomorrow()}>Until tomorrow, 9:00</DropdownMenuItem>
              </DropdownMenuSubContent>
            </DropdownMenuSub>
          )}
          {focusUntil ? (
            <DropdownMenuItem onSelect={() => void calls.endFocus()}>
              <TelescopeIcon aria-hidden="true" />
              End focus
              <DropdownMenuShortcut>{untilText(focusUntil)}</DropdownMenuShortcut>
            </DropdownMenuItem>
          ) : (
            <DropdownMenuSub>
              <DropdownMenuSubTrigger>
                <TelescopeIcon aria-hidden="true" />
                Focus mode
              </DropdownMenuSubTrigger>
              <DropdownMenuSubContent>
                {FOCUS_CHOICES.map((choice) => (
                  <DropdownMenuItem key={choice.minutes} onSelect={() => void calls.focus(choice.minutes)}>
                    {choice.label}
                  </DropdownMenuItem>
                ))}
              </DropdownMenuSubContent>
            </DropdownMenuSub>
          )}
          <DropdownMenuSeparator />
          <DropdownMenuItem onSelect={onPrefs}>
            <SettingsIcon aria-hidden="true" />
            Preferences
            <DropdownMenuShortcut>{keyLabel(",")}</DropdownMenuShortcut>
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={onSwitch}>
            <ArrowLeftRightIcon aria-hidden="true" />
            Switch workspace
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={() => setSigningOut(true)}>
            <LogOutIcon aria-hidden="true" />
            Sign out
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
      <SignOutDialog open={signingOut} onOpenChange={setSigningOut} onSignOut={onSignOut} />
    </>
  );
}
