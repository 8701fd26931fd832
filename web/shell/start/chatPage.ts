// The page-wide pieces an open workspace binds, wired for the real page:
// outbox, drafts, upload queue, the host's tray and links, notifications,
// toasts and the appearance on the html element.

import { displayPrefs } from "../../conversation/markup/formats";
import type { ChatNotification } from "../../core/notification";
import type { ChatSessionPage } from "../../core/chatSession";
import type { ChatDispatch } from "../../core/chatActions";
import { drafts } from "../../core/drafts";
import { onDeepLinks, setUnreadCount, takeDeepLinks } from "../../core/host";
import type { ApiClient } from "../../core/apiClient";
import type { LocalCache } from "../../core/localCache";
import { outbox } from "../../core/outbox";
import type { Preferences } from "../../core/records";
import { isObject } from "../../core/recordChecks";
import { UploadQueue } from "../../core/uploadQueue";
import { followThemePreference } from "../../ui/theme";
import { toast } from "../../ui/toast";
import { onNotificationLink } from "../../prefs/notify";
import { notifyChat } from "../../prefs/notifyChat";

const DENSITIES = new Set(["comfortable", "compact"]);

function section(prefs: Preferences | null, name: string): Record<string, unknown> {
  const value = prefs && isObject(prefs.prefs) ? prefs.prefs[name] : undefined;
  return isObject(value) ? value : {};
}

/** Puts the appearance preferences on the page; answers the undo of a theme that follows the system. */
export function applyAppearance(prefs: Preferences, root: HTMLElement = document.documentElement): () => void {
  const appearance = section(prefs, "appearance");
  displayPrefs.clock24 = appearance.clock24 === true;
  displayPrefs.firstNames = section(prefs, "messages").names === "first";
  const density = typeof appearance.density === "string" && DENSITIES.has(appearance.density) ? appearance.density : "comfortable";
  root.setAttribute("data-density", density);
  const scale = typeof appearance.fontScale === "number" && Number.isFinite(appearance.fontScale) ? appearance.fontScale : 100;
  root.style.setProperty("--bv-scale", String(scale / 100));
  return typeof appearance.theme === "string" ? followThemePreference(appearance.theme) : () => {};
}

export function chatPage(api: ApiClient, cache: LocalCache, dispatch: ChatDispatch): ChatSessionPage {
  return {
    bindOutbox: () => outbox.bind({ api, dispatch, cache }),
    unbindOutbox: () => outbox.unbind(),
    resumeOutbox: () => outbox.resume(),
    bindDrafts: () => drafts.bind(cache),
    unbindDrafts: () => drafts.unbind(),
    onUploadLand: (land) => UploadQueue.onLand(land),
    deferUpload: (m) => UploadQueue.defer(m),
    setUnread: (count) => void setUnreadCount(count),
    takeLinks: takeDeepLinks,
    onLinks: onDeepLinks,
    onNotificationLink,
    notify: (notice: ChatNotification, prefs) => void notifyChat(notice, section(prefs, "notifications")),
    toastError: (text) => toast.error(text),
    toastMail: (text, action) => toast.mail(text, { action }),
    applyAppearance: (prefs) => applyAppearance(prefs),
    win: window,
    doc: document,
  };
}
