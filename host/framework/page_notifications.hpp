#pragma once

#include <functional>
#include <map>
#include <string>

#include "os/notifier.hpp"

namespace velmo {

// The page's side of one notification: the web view's own object.
struct PageNotice {
  std::function<void()> click;  // runs the page's click handlers
  std::function<void()> close;  // tells the page it is gone
};

// Carries the web view's notifications to the desktop and back: choosing one
// brings the window forward and clicks it in the page; closing it on either
// side closes it on the other. Main thread only.
class PageNotifications {
 public:
  using Key = std::uint64_t;
  // Brings the window forward, with the desktop's activation token (empty
  // when none came).
  using BringForward = std::function<void(const std::string& activation_token)>;

  PageNotifications(Notifier& notifier, BringForward bring_forward)
      : notifier_(notifier), bring_forward_(std::move(bring_forward)) {}

  Key show(const Notice& notice, PageNotice page);
  // The page closed it (or dropped it).
  void page_closed(Key key);
  bool is_open(Key key) const { return open_.count(key) != 0; }
  std::size_t open() const { return open_.size(); }

 private:
  struct Open {
    PageNotice page;
    Notifier::Id id = 0;
  };
  void activated(Key key, const std::string& token);
  void closed(Key key);

  Notifier& notifier_;
  BringForward bring_forward_;
  Key next_ = 1;
  std::map<Key, Open> open_;
};

}  // namespace velmo
