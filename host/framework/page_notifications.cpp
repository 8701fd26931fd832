#include "framework/page_notifications.hpp"

namespace velmo {

PageNotifications::Key PageNotifications::show(const Notice& notice, PageNotice page) {
  Key key = next_++;
  open_[key].page = std::move(page);
  NoticeEvents events;
  events.activated = [this, key](const std::string& token) { activated(key, token); };
  events.closed = [this, key] { closed(key); };
  Notifier::Id id = notifier_.show(notice, std::move(events));
  // A notice the notifier dropped at once has already been closed.
  if (auto it = open_.find(key); it != open_.end()) it->second.id = id;
  return key;
}

void PageNotifications::activated(Key key, const std::string& token) {
  auto it = open_.find(key);
  if (it == open_.end()) return;
  auto click = it->second.page.click;
  if (bring_forward_) bring_forward_(token);
  if (click) click();
}

void PageNotifications::closed(Key key) {
  auto it = open_.find(key);
  if (it == open_.end()) return;
  auto close = std::move(it->second.page.close);
  open_.erase(it);
  if (close) close();
}

void PageNotifications::page_closed(Key key) {
  auto it = open_.find(key);
  if (it == open_.end()) return;
  Notifier::Id id = it->second.id;
  open_.erase(it);
  notifier_.close(id);
}

}  // namespace velmo
