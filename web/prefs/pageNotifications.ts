// Loaded on first use: shows a notification through the web view's own
// interface, which the host hands to the desktop.

export type PageNotificationContent = { title: string; body: string };

// Held until clicked or closed, so that a click still finds its handler.
const open = new Set<Notification>();

export function showPageNotification(content: PageNotificationContent, onClick?: () => void): void {
  if (typeof Notification === "undefined") return;
  const notification = new Notification(content.title, { body: content.body });
  open.add(notification);
  const forget = () => open.delete(notification);
  notification.onclick = () => {
    forget();
    notification.close();
    onClick?.();
  };
  notification.onclose = forget;
  notification.onerror = forget;
}

/** How many notifications the page still holds. */
export function openPageNotifications(): number {
  return open.size;
}
